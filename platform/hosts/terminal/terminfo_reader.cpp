/*
 * Finds a terminal's compiled terminfo entry on disk and takes a few traits from it. The lookup
 * turns a terminal name into candidate paths, reads them in order and stops at the first whose
 * bytes parse. Parsing walks one EntryReader forward through the entry, so sections must be
 * consumed in file order, and the extended part starts where the standard part left the reader.
 * Running past the end sets a flag that stays set, which lets the parsers make several moves and
 * test once before they use raw offsets.
 */
#include "platform/hosts/terminal/terminfo_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/hosts/posix/environment_variable.h"

namespace glow {
namespace {

constexpr int kLegacyMagic = 0432;        // numbers of 16 bits
constexpr int kWideNumbersMagic = 01036;  // numbers of 32 bits
constexpr int kCursorAddress = 10;        // cup, in the standard strings' order
constexpr std::size_t kLargestEntry = 32768;
// Debian's ncurses looks here after the variables' folders.
constexpr std::array<const char*, 3> kSystemFolders = {"/etc/terminfo", "/lib/terminfo",
                                                       "/usr/share/terminfo"};

// Reads little-endian integers from an entry; reading past its end spoils it.
class EntryReader {
public:
    explicit EntryReader(std::string_view bytes) : bytes_(bytes) {}

    bool spoilt() const { return spoilt_; }
    std::size_t at() const { return at_; }
    std::size_t size() const { return bytes_.size(); }
    void skip(std::size_t count) {
        // An earlier overrun may have left at_ past the end, so it is clamped first; the unsigned
        // subtraction would otherwise wrap round to a huge remainder.
        if (count > bytes_.size() - std::min(at_, bytes_.size())) spoilt_ = true;
        at_ += count;
    }
    void alignToEven() {
        if (at_ % 2 != 0) skip(1);
    }
    // Does no bounds check of its own: callers first make sure that the offset lies within the
    // entry.
    int byteAt(std::size_t offset) const { return static_cast<unsigned char>(bytes_[offset]); }
    // A signed number of 2 or 4 bytes at the current place.
    int number(std::size_t width) {
        if (at_ + width > bytes_.size()) {
            spoilt_ = true;
            at_ += width;
            return -1;
        }
        std::uint32_t value = 0;
        // The last byte is taken first, as it is the most significant: the bytes 1A 01 give 0x01,
        // then 0x011A, which is octal 0432, the legacy magic.
        for (std::size_t i = width; i-- > 0;)
            value = (value << 8) | static_cast<std::uint32_t>(byteAt(at_ + i));
        at_ += width;
        // Narrowing to 16 bits restores the sign: FF FF becomes -1, not 65535, and so counts as
        // absent.
        if (width == 2) return static_cast<std::int16_t>(value);
        return static_cast<std::int32_t>(value);
    }
    std::string_view slice(std::size_t from, std::size_t count) const { return bytes_.substr(from, count); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool spoilt_ = false;
};

bool isCapabilityPresent(int value) { return value >= 0; }

// ncurses' extended capabilities: whether RGB (a flag, a number or a string)
// or Tc (a flag) is there.
bool extendedDirectColour(EntryReader& reader, std::size_t numberWidth) {
    reader.alignToEven();
    // Five 16-bit counts make up the ten bytes. An entry that ends here is still a good one, even
    // if the alignment step has just spoilt the reader: the answer is merely no, and the caller
    // keeps the standard traits.
    if (reader.at() + 10 > reader.size()) return false;  // no extended part
    const int flags = reader.number(2);
    const int numbers = reader.number(2);
    const int strings = reader.number(2);
    reader.number(2);  // items in the string table
    const int tableSize = reader.number(2);
    if (flags < 0 || numbers < 0 || strings < 0 || tableSize < 0) return false;
    // Each capability's value: a flag counts as 0 where set, -1 where not.
    std::vector<int> values;
    values.reserve(static_cast<std::size_t>(flags) + static_cast<std::size_t>(numbers) +
                   static_cast<std::size_t>(strings));
    const std::size_t flagsAt = reader.at();
    reader.skip(static_cast<std::size_t>(flags));
    // The loop below uses byteAt, so the flags must be known to lie inside the entry. The numbers
    // and strings after it go through number(), which checks for itself, and the test after the
    // table catches their overruns.
    if (reader.spoilt()) return false;
    for (int i = 0; i < flags; ++i)
        values.push_back(reader.byteAt(flagsAt + static_cast<std::size_t>(i)) == 1 ? 0 : -1);
    reader.alignToEven();
    for (int i = 0; i < numbers; ++i)
        values.push_back(reader.number(numberWidth));
    for (int i = 0; i < strings; ++i)
        values.push_back(reader.number(2));
    // Each capability has one name, so the count of values is also the count of names.
    const std::size_t names = values.size();
    reader.skip(2 * names);  // where the names start; they end the table
    const std::size_t tableAt = reader.at();
    reader.skip(static_cast<std::size_t>(tableSize));
    if (reader.spoilt()) return false;
    // The names are the last NUL-terminated strings of the table, in the
    // order flags, numbers, strings.
    const std::string_view table = reader.slice(tableAt, static_cast<std::size_t>(tableSize));
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t at = 0; at < table.size(); ++at) {
        if (table[at] != '\0') continue;
        parts.push_back(table.substr(start, at - start));
        start = at + 1;
    }
    if (parts.size() < names) return false;
    for (std::size_t i = 0; i < names; ++i) {
        // Counting from the end passes over the string values stored before the names. With one
        // number, one string and the parts "value", "RGB", "XX", names is 2, so i = 0 picks
        // parts[1], "RGB", and values[0], the number.
        const std::string_view name = parts[parts.size() - names + i];
        const bool isFlag = i < static_cast<std::size_t>(flags);
        if ((name == "RGB" || (name == "Tc" && isFlag)) && isCapabilityPresent(values[i])) return true;
    }
    return false;
}

std::optional<std::string> readSmallFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t count = read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        // End of file, a read error or a chunk that would pass the limit ends the loop, and the
        // bytes gathered so far are returned for the parser to judge. A file of exactly 32768
        // bytes still fits, as eight full buffers.
        if (count <= 0 || bytes.size() + static_cast<std::size_t>(count) > kLargestEntry) break;
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
    }
    close(fd);
    return bytes;
}

}  // namespace

std::optional<TerminfoTraits> terminfoTraitsOfEntry(std::string_view entry) {
    EntryReader reader(entry);
    const int magic = reader.number(2);
    if (magic != kLegacyMagic && magic != kWideNumbersMagic) return std::nullopt;
    const std::size_t numberWidth = magic == kLegacyMagic ? 2 : 4;
    const int namesSize = reader.number(2);
    const int flags = reader.number(2);
    const int numbers = reader.number(2);
    const int strings = reader.number(2);
    const int tableSize = reader.number(2);
    // The counts are tested before they are cast to std::size_t, where a negative one would become
    // enormous.
    if (reader.spoilt() || namesSize < 0 || flags < 0 || numbers < 0 || strings < 0 || tableSize < 0)
        return std::nullopt;
    reader.skip(static_cast<std::size_t>(namesSize) + static_cast<std::size_t>(flags));
    reader.alignToEven();
    reader.skip(static_cast<std::size_t>(numbers) * numberWidth);
    const std::size_t offsetsAt = reader.at();
    reader.skip(2 * static_cast<std::size_t>(strings));
    reader.skip(static_cast<std::size_t>(tableSize));
    // Past this test the whole standard part lies within the entry, so the byteAt calls below need
    // no further checks.
    if (reader.spoilt()) return std::nullopt;

    TerminfoTraits traits;
    traits.known = true;
    // An entry may store fewer strings than the standard list has; cup's offset exists only from
    // eleven strings on.
    if (strings > kCursorAddress) {
        const std::size_t at = offsetsAt + 2 * kCursorAddress;
        const int offset = static_cast<std::int16_t>(reader.byteAt(at) | (reader.byteAt(at + 1) << 8));
        const std::size_t tableAt = offsetsAt + 2 * static_cast<std::size_t>(strings);
        // A negative offset means that the capability is absent. One that points at an empty
        // string counts as absent too.
        traits.positionsCursor = offset >= 0 && offset < tableSize &&
                                 reader.byteAt(tableAt + static_cast<std::size_t>(offset)) != '\0';
    }
    // Must come after the skips above, which leave the reader just behind the standard string
    // table.
    traits.directColour = extendedDirectColour(reader, numberWidth);
    return traits;
}

TerminfoPlaces TerminfoPlaces::ofThisProcess() {
    // The order follows the fields of TerminfoPlaces; as they are all strings, a swap would still
    // compile.
    return {environmentVariable("TERMINFO"), environmentVariable("HOME"),
            environmentVariable("TERMINFO_DIRS")};
}

std::vector<std::string> terminfoFilesOf(const std::string& term, const TerminfoPlaces& places) {
    std::vector<std::string> files;
    // The name becomes the last part of a path, so it must not lead to another folder; an empty
    // one has no first letter for the subfolder.
    if (term.empty() || term.find('/') != std::string::npos || term == "." || term == "..") return files;
    std::vector<std::string> folders;
    if (!places.terminfo.empty()) folders.push_back(places.terminfo);
    if (!places.home.empty()) folders.push_back(places.home + "/.terminfo");
    if (!places.terminfoDirs.empty()) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = places.terminfoDirs.find(':', start);
            // For the last folder end is npos, and substr cuts the oversized count to what
            // remains. "/a::/b" gives /a, the system's folders, then /b.
            const std::string folder = places.terminfoDirs.substr(start, end - start);
            // An empty one stands for the system's folders.
            if (folder.empty()) {
                folders.insert(folders.end(), kSystemFolders.begin(), kSystemFolders.end());
            } else {
                folders.push_back(folder);
            }
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    folders.insert(folders.end(), kSystemFolders.begin(), kSystemFolders.end());
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    // Unsigned, so that a byte above 127 does not give a negative index. For "xterm" the letter x
    // is 0x78, and each folder yields x/xterm, then 78/xterm.
    const auto first = static_cast<unsigned char>(term[0]);
    const std::string hex = {kHexDigits[first >> 4], kHexDigits[first & 0xf]};
    for (const std::string& folder : folders) {
        // A folder of the first letter, or of its hexadecimal code where
        // the file system ignores case.
        for (const std::string& subfolder : {std::string(1, term[0]), hex}) {
            std::string file = folder;
            file.append("/").append(subfolder).append("/").append(term);
            files.push_back(std::move(file));
        }
    }
    return files;
}

TerminfoTraits terminfoTraitsOf(const std::string& term, const TerminfoPlaces& places) {
    // A file that cannot be opened or does not parse does not end the search. When none is left,
    // the default traits say that the terminal is not known.
    for (const std::string& file : terminfoFilesOf(term, places)) {
        const auto bytes = readSmallFile(file);
        if (!bytes) continue;
        if (const auto traits = terminfoTraitsOfEntry(*bytes)) return *traits;
    }
    return {};
}

}  // namespace glow
