#pragma once

// Pictures of the screen that a user saves with a host's save key: indexed
// PNG files named by the local time of day, in the user's pictures folder,
// never replacing a file, with a notice for the user.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/board.h"
#include "platform/picture_name.h"
#include "platform/screen.h"

namespace glow {

// What decides the pictures folder; each may be empty.
struct PicturesFolderEnvironment {
    std::string picturesDir;  // XDG_PICTURES_DIR
    std::string configHome;   // XDG_CONFIG_HOME
    std::filesystem::path home;
    std::filesystem::path currentFolder;

    // This process's environment (HOME, else the user's home folder in the
    // password database).
    static PicturesFolderEnvironment ofThisProcess();
};

// The pictures folder named in an XDG user-dirs.dirs file ("$HOME/..." or an
// absolute path), if the file names one.
std::optional<std::filesystem::path> picturesFolderInUserDirs(std::string_view userDirsText,
                                                              const std::filesystem::path& home);

// The first of these that is an existing folder: XDG_PICTURES_DIR, the
// pictures folder of user-dirs.dirs (in XDG_CONFIG_HOME, else ~/.config),
// ~/Pictures; else the current folder. Always an absolute path.
std::filesystem::path picturesFolder(const PicturesFolderEnvironment& environment);
std::filesystem::path picturesFolder();

std::tm localTimeNow();

// What became of a press of the save key, for the user.
struct SaveNotice {
    enum class Outcome { saved, alreadySaved, notSaved };
    Outcome outcome = Outcome::notSaved;
    std::filesystem::path path;  // saved, alreadySaved: the picture, absolute
    std::string reason;          // notSaved: why, in plain words

    // "Saved PATH", "Already saved as PATH" or "Picture not saved: REASON",
    // in at most `room` characters (UTF-8 code points): a long path loses
    // its leading folders first ("Saved .../Pictures/glowmarquint-...").
    std::string text(std::size_t room = std::string::npos) const;
};

// How long a notice for the user stays.
constexpr std::chrono::seconds kNoticeTime{3};

// The program's name as a window's or terminal's title shows it, followed by
// " - NOTICE" while there is a notice.
std::string programTitle(std::string_view notice = {});

// The save service of every host that writes files. Each picture is encoded
// once; a press while the screen shows what was last saved (and that file is
// still there) costs a comparison and gives "Already saved as PATH", so a
// burst of presses costs one encoding. A press is cheap enough for a host's
// key handling: an encoding and a file of a few kilobytes.
class PictureSaver {
public:
    struct Sources {
        std::function<std::filesystem::path()> folder;
        std::function<std::tm()> localTime;
    };

    // Saves into picturesFolder(), named by the local time.
    PictureSaver();
    explicit PictureSaver(Sources sources);
    ~PictureSaver();
    PictureSaver(PictureSaver&&) noexcept;
    PictureSaver& operator=(PictureSaver&&) noexcept;

    // Never throws for a picture that cannot be saved: the notice says why.
    // With the board's values the picture carries them (the board chunk).
    SaveNotice save(const Screen& screen, const std::optional<Board>& board = std::nullopt);

private:
    struct Encoded;
    bool isLastEncoded(const Screen& screen, const std::optional<Board>& board);

    Sources sources_;
    std::unique_ptr<Encoded> last_;
    // The first name tried for the last saved picture and the attempt that
    // was free: the next picture in that second starts after it.
    std::filesystem::path lastFirstName_;
    std::uint64_t lastAttempt_ = 0;
};

}  // namespace glow
