#pragma once

// A folder held open for the files a program keeps in it for its user: each
// is listed, read, written and removed through the folder's descriptor and
// by its name alone, never through a symbolic link, so that the folder's
// path coming to lead elsewhere (the folder renamed, a link put in its
// place) changes nothing of what is done. The writing is file_writing.h's.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glow {

class OpenFolder {
public:
    // Opens the folder at `path` as one of the user's own, making it (mode
    // 0700, the folders above it as mkdir -p makes them) where it is missing
    // and `make` says so; none where it is missing and not to be made. As
    // ssh does with its folder, refuses one that is not the user's alone:
    // another user's, one that gives its group or others any access, a
    // symbolic link, or no folder at all. Throws FileWriteError naming the
    // folder and why.
    static std::optional<OpenFolder> ofUserAlone(const std::filesystem::path& path, bool make);

    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();

    int descriptor() const { return descriptor_; }
    const std::filesystem::path& path() const { return path_; }
    // The path of the file `name` in it, for messages and for the user.
    std::filesystem::path pathOf(std::string_view name) const { return path_ / name; }

    struct Entry {
        std::string name;
        bool regularFile = false;  // a symbolic link is none, whatever it leads to
        std::time_t modified = 0;
        long modifiedNanoseconds = 0;
    };
    // Its entries but "." and "..", in no order.
    std::vector<Entry> entries() const;

    // The regular file `name`, of at most `largest` bytes. Throws
    // std::runtime_error with the cause in plain words ("a symbolic link",
    // "too large"...).
    std::vector<std::uint8_t> read(std::string_view name, std::size_t largest) const;

    // Removes the entry `name`: a symbolic link itself, never what it leads
    // to. Whether it is gone.
    bool remove(std::string_view name) const;

private:
    OpenFolder(int descriptor, std::filesystem::path path);

    int descriptor_ = -1;
    std::filesystem::path path_;
};

}  // namespace glow
