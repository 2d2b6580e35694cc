/*
 * save encodes the screen as PNG unless the last encoding still fits, writes the bytes to a new
 * file named by the time, and turns exceptions into a SaveResult. Two things are kept between
 * calls: the last encoded picture, and the last first name with the attempt that succeeded.
 */
#include "platform/hosts/posix/picture_saving.h"

#include <array>
#include <optional>
#include <stdexcept>

#include "platform/hosts/posix/file_writing.h"
#include "platform/hosts/posix/indexed_png.h"
#include "platform/hosts/posix/local_clock.h"
#include "platform/hosts/posix/pictures_folder.h"
#include "platform/text/shown_text.h"

namespace glow {
namespace {

namespace fs = std::filesystem;

}  // namespace

// The last picture encoded: the screen it shows and its PNG bytes.
struct PictureSaver::Encoded {
    // Compared as an address and not read through, so the picture does not need its screen to live
    // on.
    const Screen* screen = nullptr;
    std::uint64_t revision = 0;
    ScreenPixels pixels{};
    std::array<Rgb6, 256> palette{};
    std::optional<Board> board;
    PngBytes png;
    // Empty until a write succeeds, so a press after a failed write tries again with the same
    // bytes.
    std::optional<fs::path> savedAs;
};

PictureSaver::PictureSaver() : PictureSaver(Sources{[] { return picturesFolder(); }, localTimeNow}) {}
PictureSaver::PictureSaver(Sources sources) : sources_(std::move(sources)) {}
// Defaulted here, where Encoded is complete, since unique_ptr needs the whole type to delete it.
PictureSaver::~PictureSaver() = default;
PictureSaver::PictureSaver(PictureSaver&&) noexcept = default;
PictureSaver& PictureSaver::operator=(PictureSaver&&) noexcept = default;

// The same screen at the same revision matches at once. Otherwise pixels and palette are compared,
// and on a match the screen and its revision are noted, so the next call takes the quick way.
bool PictureSaver::isLastEncoded(const Screen& screen, const std::optional<Board>& board) {
    if (!last_ || last_->board != board) return false;
    if (last_->screen == &screen && last_->revision == screen.revision()) return true;
    if (last_->pixels != screen.pixels() || last_->palette != screen.palette()) return false;
    last_->screen = &screen;
    last_->revision = screen.revision();
    return true;
}

SaveResult PictureSaver::save(const Screen& screen, const std::optional<Board>& board) {
    SaveResult saved;
    fs::path folder;
    try {
        if (!isLastEncoded(screen, board)) {
            // last_ is filled again only when the new picture is complete, so an encoding that
            // throws leaves none behind.
            last_.reset();
            auto encoded = std::make_unique<Encoded>();
            encoded->png = encodeScreenPng(screen, board);
            encoded->board = board;
            encoded->screen = &screen;
            encoded->revision = screen.revision();
            encoded->pixels = screen.pixels();
            encoded->palette = screen.palette();
            last_ = std::move(encoded);
        } else if (std::error_code error; last_->savedAs && fs::exists(*last_->savedAs, error)) {
            // A saved file that has since been removed does not get here: its bytes are written
            // again below.
            saved.outcome = SaveResult::Outcome::alreadySaved;
            saved.path = *last_->savedAs;
            return saved;
        }
        const fs::path named = sources_.folder();
        std::error_code error;
        folder = fs::absolute(named, error);
        if (error)
            throw std::runtime_error("cannot find the folder " + shownName(named.string()) + ": " +
                                     plainCause(error.value()));
        const std::tm time = sources_.localTime();
        const fs::path firstName = folder / pictureFileName(time);
        // Saves within one second share firstName: if the last took attempt 2, this one starts at
        // 3 instead of trying the taken names again.
        const NewFile file = writeNewFile(
            last_->png, [&](std::uint64_t attempt) { return folder / pictureFileName(time, attempt); },
            firstName == lastFirstName_ ? lastAttempt_ + 1 : 1);
        lastFirstName_ = firstName;
        lastAttempt_ = file.attempt;
        last_->savedAs = file.path;
        saved.outcome = SaveResult::Outcome::saved;
        saved.path = file.path;
    } catch (const FileWriteError& error) {
        // The folder makes notice() say that files cannot be created there, so a reason that says
        // no more is left empty.
        saved.path = folder;
        saved.reason = error.folderMakesNoFiles() ? "" : error.cause();
    } catch (const std::exception& error) {
        // path stays empty, so notice() shows the reason alone.
        saved.reason = error.what();
    }
    return saved;
}

}  // namespace glow
