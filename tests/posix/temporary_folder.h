#pragma once

// A new empty folder under the system's temporary folder, removed with
// everything in it at the end of its scope; one that is the pictures folder
// meanwhile.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace glow {

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "glow-test-XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr)
            throw std::filesystem::filesystem_error("mkdtemp",
                                                    std::error_code(errno, std::generic_category()));
        path_ = name;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A temporary folder named by XDG_PICTURES_DIR while it lasts; the variable
// as it was after.
class PicturesFolder {
public:
    PicturesFolder() {
        if (const char* value = getenv(kVariable)) previous_ = value;
        setenv(kVariable, folder_.path().c_str(), 1);
    }
    ~PicturesFolder() {
        if (previous_) {
            setenv(kVariable, previous_->c_str(), 1);
        } else {
            unsetenv(kVariable);
        }
    }
    PicturesFolder(const PicturesFolder&) = delete;
    PicturesFolder& operator=(const PicturesFolder&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }
    // The files in it, sorted by name.
    std::vector<std::filesystem::path> pictures() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
            found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    static constexpr const char* kVariable = "XDG_PICTURES_DIR";
    TemporaryFolder folder_;
    std::optional<std::string> previous_;
};

}  // namespace glow
