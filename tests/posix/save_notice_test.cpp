/*
 * Checks the message a SaveResult gives through notice(), cut by fitted() to a given room. A table
 * pairs results and rooms with the exact text expected. As room shrinks, a saved path first loses
 * leading folders to "...", then its folders altogether, and only then is the file name itself
 * cut.
 */
#include "platform/hosts/posix/save_notice.h"

#include <gtest/gtest.h>

namespace glow {
namespace {

TEST(SaveNoticeText, SaysWhatHappenedAndFitsTheRoomGiven) {
    const SaveResult saved{SaveResult::Outcome::saved, "/home/u/Pictures/glowmarquint-20261220-101500.png",
                           ""};
    const SaveResult again{SaveResult::Outcome::alreadySaved, "/p/glowmarquint-20261220-101500-2.png", ""};
    const SaveResult failed{SaveResult::Outcome::notSaved, "", "the file system is read-only"};
    // A folder with a reason puts the reason in brackets. The whole text takes 85 characters, so
    // room 75 shortens the folder to ".../Pictures", which makes 74.
    const SaveResult refused{SaveResult::Outcome::notSaved, "/media/u/stick/Pictures", "permission denied"};
    const SaveResult noFiles{SaveResult::Outcome::notSaved, "/proc/sys", ""};
    // The escape byte has to come out as visible text inside quotes, or printing the notice would
    // clear a terminal.
    const SaveResult escaped{SaveResult::Outcome::saved, "/home/u/x\x1b[2J.png", ""};
    const struct {
        const SaveResult& notice;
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
        EXPECT_EQ(each.notice.notice().fitted(each.room), each.text) << "room " << each.room;
    // A path in UTF-8 is cut between characters, never inside one.
    const SaveResult accented{SaveResult::Outcome::saved, "/home/zoë/Bilder/é.png", ""};
    // Room counts characters, not bytes: this text is 15 characters long but 16 bytes, since é
    // takes two.
    EXPECT_EQ(accented.notice().fitted(15), "Saved .../é.png");
    EXPECT_EQ(accented.notice().fitted(11), "Saved é.png");
    EXPECT_EQ(accented.notice().fitted(10), "Saved é...");
}

}  // namespace
}  // namespace glow
