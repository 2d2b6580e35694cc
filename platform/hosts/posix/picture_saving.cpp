#include "platform/hosts/posix/picture_saving.h"

#include <array>

#include "platform/hosts/posix/file_writing.h"
#include "platform/hosts/posix/indexed_png.h"
#include "platform/hosts/posix/pictures_folder.h"
#include "platform/utf8.h"

namespace glow {
namespace {

namespace fs = std::filesystem;

// The first `count` code points of `text`, counted as characterCount does.
std::string firstCharacters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size(); ++end) {
        if ((static_cast<unsigned char>(text[end]) & 0xc0) != 0x80 && seen++ == count) break;
    }
    return std::string(text.substr(0, end));
}

constexpr std::string_view kEllipsis = "...";

std::string cutToRoom(const std::string& text, std::size_t room) {
    if (characterCount(text) <= room) return text;
    if (room <= kEllipsis.size()) return firstCharacters(text, room);
    return firstCharacters(text, room - kEllipsis.size()) + std::string(kEllipsis);
}

// `prefix` and `path`, the path shortened from its start to fit `room`.
std::string withPathInRoom(const std::string& prefix, const fs::path& path, std::size_t room) {
    const std::string whole = path.string();
    if (characterCount(prefix) + characterCount(whole) <= room) return prefix + whole;
    for (std::size_t slash = whole.find('/', 1); slash != std::string::npos;
         slash = whole.find('/', slash + 1)) {
        std::string shortened = prefix + std::string(kEllipsis) + whole.substr(slash);
        if (characterCount(shortened) <= room) return shortened;
    }
    return cutToRoom(prefix + path.filename().string(), room);
}

}  // namespace

std::tm localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string SaveNotice::text(std::size_t room) const {
    switch (outcome) {
        case Outcome::saved: return withPathInRoom("Saved ", path, room);
        case Outcome::alreadySaved: return withPathInRoom("Already saved as ", path, room);
        case Outcome::notSaved: break;
    }
    return cutToRoom("Picture not saved: " + reason, room);
}

std::string programTitle(std::string_view notice) {
    std::string title = "Velmaronque Glowmarquint 2.0";
    if (!notice.empty()) title.append(" - ").append(notice);
    return title;
}

// The last picture encoded: the screen it shows and its PNG bytes.
struct PictureSaver::Encoded {
    const Screen* screen = nullptr;
    std::uint64_t revision = 0;
    ScreenPixels pixels{};
    std::array<Rgb6, 256> palette{};
    PngBytes png;
    std::optional<fs::path> savedAs;
};

PictureSaver::PictureSaver() : PictureSaver(Sources{[] { return picturesFolder(); }, localTimeNow}) {}
PictureSaver::PictureSaver(Sources sources) : sources_(std::move(sources)) {}
PictureSaver::~PictureSaver() = default;
PictureSaver::PictureSaver(PictureSaver&&) noexcept = default;
PictureSaver& PictureSaver::operator=(PictureSaver&&) noexcept = default;

bool PictureSaver::isLastEncoded(const Screen& screen) {
    if (!last_) return false;
    if (last_->screen == &screen && last_->revision == screen.revision()) return true;
    if (last_->pixels != screen.pixels() || last_->palette != screen.palette()) return false;
    last_->screen = &screen;
    last_->revision = screen.revision();
    return true;
}

SaveNotice PictureSaver::save(const Screen& screen) {
    SaveNotice notice;
    try {
        if (!isLastEncoded(screen)) {
            last_.reset();
            auto encoded = std::make_unique<Encoded>();
            encoded->png = encodeScreenPng(screen);
            encoded->screen = &screen;
            encoded->revision = screen.revision();
            encoded->pixels = screen.pixels();
            encoded->palette = screen.palette();
            last_ = std::move(encoded);
        } else if (std::error_code error; last_->savedAs && fs::exists(*last_->savedAs, error)) {
            notice.outcome = SaveNotice::Outcome::alreadySaved;
            notice.path = *last_->savedAs;
            return notice;
        }
        std::error_code error;
        const fs::path folder = fs::absolute(sources_.folder(), error);
        if (error) throw FileWriteError(".", error.value(), error.message());
        const std::tm time = sources_.localTime();
        const fs::path firstName = folder / pictureFileName(time);
        const NewFile file = writeNewFile(
            last_->png, [&](std::uint64_t attempt) { return folder / pictureFileName(time, attempt); },
            firstName == lastFirstName_ ? lastAttempt_ + 1 : 1);
        lastFirstName_ = firstName;
        lastAttempt_ = file.attempt;
        last_->savedAs = file.path;
        notice.outcome = SaveNotice::Outcome::saved;
        notice.path = file.path;
    } catch (const FileWriteError& error) {
        notice.reason = error.cause();
    } catch (const std::exception& error) {
        notice.reason = error.what();
    }
    return notice;
}

}  // namespace glow
