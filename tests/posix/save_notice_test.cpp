#include "platform/hosts/posix/save_notice.h"

#include <gtest/gtest.h>

namespace glow {
namespace {

TEST(SaveNoticeText, SaysWhatHappenedAndFitsTheRoomGiven) {
    const SaveNotice saved{SaveNotice::Outcome::saved, "/home/u/Pictures/glowmarquint-20261220-101500.png",
                           ""};
    const SaveNotice again{SaveNotice::Outcome::alreadySaved, "/p/glowmarquint-20261220-101500-2.png", ""};
    const SaveNotice failed{SaveNotice::Outcome::notSaved, "", "the file system is read-only"};
    const SaveNotice refused{SaveNotice::Outcome::notSaved, "/media/u/stick/Pictures", "permission denied"};
    const SaveNotice noFiles{SaveNotice::Outcome::notSaved, "/proc/sys", ""};
    const SaveNotice escaped{SaveNotice::Outcome::saved, "/home/u/x\x1b[2J.png", ""};
    const struct {
        const SaveNotice& notice;
        std::size_t room;
        std::string text;
    } cases[] = {
        {saved, std::string::npos, "Saved /home/u/Pictures/glowmarquint-20261220-101500.png"},
        {saved, 51, "Saved .../Pictures/glowmarquint-20261220-101500.png"},
        {saved, 40, "Saved glowmarquint-20261220-101500.png"},
        {saved, 20, "Saved glowmarquin..."},
        {again, 80, "Already saved as /p/glowmarquint-20261220-101500-2.png"},
        {failed, 80, "Picture not saved: the file system is read-only"},
        {failed, 30, "Picture not saved: the file..."},
        // The folder is named, losing its leading folders first.
        {refused, 100,
         "Picture not saved: cannot create files in /media/u/stick/Pictures (permission denied)"},
        {refused, 75, "Picture not saved: cannot create files in .../Pictures (permission denied)"},
        {noFiles, 80, "Picture not saved: cannot create files in /proc/sys"},
        {escaped, 80, "Saved '/home/u/x\\x1b[2J.png'"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(each.notice.text(each.room), each.text) << "room " << each.room;
    // A path in UTF-8 is cut between characters, never inside one.
    const SaveNotice accented{SaveNotice::Outcome::saved, "/home/zoë/Bilder/é.png", ""};
    EXPECT_EQ(accented.text(15), "Saved .../é.png");
    EXPECT_EQ(accented.text(11), "Saved é.png");
    EXPECT_EQ(accented.text(10), "Saved é...");
}

}  // namespace
}  // namespace glow
