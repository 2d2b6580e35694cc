#include "platform/hosts/posix/save_notice.h"

#include <string_view>

#include "platform/text/shown_text.h"
#include "platform/text/utf8.h"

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

// `prefix`, `path` and `suffix`, the path shortened from its start to fit
// `room`, else only its last part.
std::string withPathInRoom(const std::string& prefix, const fs::path& path, const std::string& suffix,
                           std::size_t room) {
    const std::string whole = shownName(path.string());
    const auto fits = [&](const std::string& text) { return characterCount(text) <= room; };
    if (std::string all = prefix + whole + suffix; fits(all)) return all;
    for (std::size_t slash = whole.find('/', 1); slash != std::string::npos;
         slash = whole.find('/', slash + 1)) {
        std::string shortened = prefix;
        shortened.append(kEllipsis).append(whole, slash).append(suffix);
        if (fits(shortened)) return shortened;
    }
    return cutToRoom(prefix + shownName(path.filename().string()) + suffix, room);
}

}  // namespace

std::string SaveNotice::text(std::size_t room) const {
    switch (outcome) {
        case Outcome::saved: return withPathInRoom("Saved ", path, "", room);
        case Outcome::alreadySaved: return withPathInRoom("Already saved as ", path, "", room);
        case Outcome::notSaved: break;
    }
    if (path.empty()) return cutToRoom("Picture not saved: " + reason, room);
    return withPathInRoom("Picture not saved: cannot create files in ", path,
                          reason.empty() ? "" : " (" + reason + ")", room);
}

}  // namespace glow
