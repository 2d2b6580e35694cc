#include "platform/text/notice.h"

#include <gtest/gtest.h>

#include "platform/text/utf8.h"

namespace glow {
namespace {

// What follows the path is what the user most needs (why a board was not
// kept): the folders go first, then the middle of the name.
TEST(NoticeFitted, KeepsTheCauseAndTheNameShorteningTheFoldersFirst) {
    const Notice notKept{.before = "Board not kept: cannot write ",
                         .path = "/home/ann/.local/state/glowmarquint/board-000012-20270104-000001-4242.png",
                         .after = ": no space left on the device"};
    const Notice damaged{.before = "A kept board is damaged (not a picture), left as it is: ",
                         .path = "/home/ann/.local/state/glowmarquint/board-000012-20270104-000001-4242.png"};
    const Notice accented{.before = "Opened ",
                          .path = "/home/zoë/Bilder/ünter-dem-baum-der-äpfel.png",
                          .after = ": it comes after the title screen"};
    const struct {
        const Notice& notice;
        std::size_t room;
        std::string text;
    } cases[] = {
        {notKept, 200, notKept.text()},
        {notKept, 112,
         "Board not kept: cannot write .../glowmarquint/board-000012-20270104-000001-4242.png: no space left "
         "on the "
         "device"},
        {notKept, 99,
         "Board not kept: cannot write .../board-000012-20270104-000001-4242.png: no space left on the "
         "device"},
        {notKept, 95,
         "Board not kept: cannot write board-000012-20270104-000001-4242.png: no space left on the device"},
        {notKept, 80, "Board not kept: cannot write board-0000...-4242.png: no space left on the device"},
        // Too little room for a name worth reading: the cause stays whole.
        {notKept, 62, "Board not kept: cannot write ...: no space left on the device"},
        // Too little room for the cause: the end goes.
        {notKept, 40, "Board not kept: cannot write board-00..."},
        // With nothing after the name, its end goes as any text's.
        {damaged, 80, "A kept board is damaged (not a picture), left as it is: board-000012-20270104..."},
        {accented, 68, "Opened ünter-dem-baum-der-äpfel.png: it comes after the title screen"},
        // Cut between characters, never inside one.
        {accented, 55, "Opened ünter-...el.png: it comes after the title screen"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(each.notice.fitted(each.room), each.text) << "room " << each.room;
        EXPECT_LE(characterCount(each.notice.fitted(each.room)), each.room);
    }
}

TEST(NoticeTimer, ABriefNoticeGoesByTimeTheTitlesWithTheTitle) {
    const NoticeTimer::Clock::time_point start{};
    NoticeTimer timer;
    timer.show({.before = "Saved x.png"}, start);
    EXPECT_EQ(timer.ends(), start + kNoticeTime);
    EXPECT_FALSE(timer.due(start + kNoticeTime - std::chrono::milliseconds(1)));
    EXPECT_TRUE(timer.due(start + kNoticeTime));
    EXPECT_FALSE(timer.titleGone()) << "a brief notice stays when the title goes";

    timer.show({.before = "Opened x.png", .lasting = NoticeLasting::whileTitleShows}, start);
    EXPECT_FALSE(timer.ends());
    EXPECT_FALSE(timer.due(start + std::chrono::hours(1)));
    EXPECT_TRUE(timer.titleGone());
    timer.ended();
    EXPECT_FALSE(timer.titleGone());
}

}  // namespace
}  // namespace glow
