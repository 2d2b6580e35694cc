#include "platform/hosts/posix/picture_saving.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/hosts/posix/environment_variable.h"
#include "platform/hosts/posix/file_writing.h"
#include "platform/hosts/posix/indexed_png.h"
#include "platform/utf8.h"

namespace glow {
namespace {

namespace fs = std::filesystem;

fs::path homeFromPasswordDatabase() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return {};
    return found->pw_dir;
}

bool isFolder(const fs::path& path) {
    std::error_code error;
    return path.is_absolute() && fs::is_directory(path, error);
}

// Without "." and ".." parts and without a trailing separator.
fs::path tidy(const fs::path& path) {
    const fs::path normal = path.lexically_normal();
    return normal.has_filename() ? normal : normal.parent_path();
}

std::string readText(const fs::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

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

PicturesFolderEnvironment PicturesFolderEnvironment::ofThisProcess() {
    PicturesFolderEnvironment found;
    found.picturesDir = environmentVariable("XDG_PICTURES_DIR");
    found.configHome = environmentVariable("XDG_CONFIG_HOME");
    found.home = environmentVariable("HOME");
    if (found.home.empty()) found.home = homeFromPasswordDatabase();
    std::error_code error;
    found.currentFolder = fs::current_path(error);
    return found;
}

std::optional<fs::path> picturesFolderInUserDirs(std::string_view userDirsText, const fs::path& home) {
    std::istringstream lines{std::string(userDirsText)};
    std::string line;
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
    while (std::getline(lines, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0) continue;
        std::string value = line.substr(start + kKey.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        constexpr std::string_view kHome = "$HOME";
        if (value.compare(0, kHome.size(), kHome) == 0) {
            const std::string rest = value.substr(kHome.size());
            if (home.empty()) return std::nullopt;
            if (rest.empty()) return home;
            if (rest.front() != '/') return std::nullopt;
            return home / rest.substr(1);
        }
        if (value.empty() || value.front() != '/') return std::nullopt;
        return fs::path(value);
    }
    return std::nullopt;
}

fs::path picturesFolder(const PicturesFolderEnvironment& environment) {
    const fs::path& home = environment.home;
    if (const fs::path named = environment.picturesDir; isFolder(named)) return tidy(named);
    fs::path config = environment.configHome;
    if (!config.is_absolute() && !home.empty()) config = home / ".config";
    if (config.is_absolute()) {
        if (const auto named = picturesFolderInUserDirs(readText(config / "user-dirs.dirs"), home);
            named && isFolder(*named))
            return tidy(*named);
    }
    if (isFolder(home / "Pictures")) return tidy(home / "Pictures");
    return tidy(environment.currentFolder);
}

fs::path picturesFolder() { return picturesFolder(PicturesFolderEnvironment::ofThisProcess()); }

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
    std::optional<Board> board;
    PngBytes png;
    std::optional<fs::path> savedAs;
};

PictureSaver::PictureSaver() : PictureSaver(Sources{[] { return picturesFolder(); }, localTimeNow}) {}
PictureSaver::PictureSaver(Sources sources) : sources_(std::move(sources)) {}
PictureSaver::~PictureSaver() = default;
PictureSaver::PictureSaver(PictureSaver&&) noexcept = default;
PictureSaver& PictureSaver::operator=(PictureSaver&&) noexcept = default;

bool PictureSaver::isLastEncoded(const Screen& screen, const std::optional<Board>& board) {
    if (!last_ || last_->board != board) return false;
    if (last_->screen == &screen && last_->revision == screen.revision()) return true;
    if (last_->pixels != screen.pixels() || last_->palette != screen.palette()) return false;
    last_->screen = &screen;
    last_->revision = screen.revision();
    return true;
}

SaveNotice PictureSaver::save(const Screen& screen, const std::optional<Board>& board) {
    SaveNotice notice;
    try {
        if (!isLastEncoded(screen, board)) {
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
