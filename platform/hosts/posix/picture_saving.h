#pragma once

// Pictures of the screen that a user saves with a host's save key: indexed
// PNG files named by the local time of day, in the user's pictures folder,
// never replacing a file, with a notice for the user.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/boards/board.h"
#include "platform/boards/picture_name.h"
#include "platform/hosts/posix/save_notice.h"
#include "platform/screen/screen.h"

namespace glow {

// The save service of every host that writes files. Each picture is encoded
// once; a press while the screen shows what was last saved (and that file is
// still there) costs a comparison and says "Already saved as PATH", so a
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

    // Never throws for a picture that cannot be saved: the result says why.
    // With the board's values the picture carries them (the board chunk).
    SaveResult save(const Screen& screen, const std::optional<Board>& board = std::nullopt);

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
