// glowmarquint-replay SCRIPT: runs the whole program on the scripted host
// and writes the script's snapshots as indexed PNG files.
//
// Exit status: 0 when the program ended or the script was used up, 1 after a
// rejected screen call, 2 for a bad script, an unreachable snapshot or a file
// that cannot be written.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/program.h"
#include "platform/hosts/desktop/file_writing.h"
#include "platform/hosts/desktop/indexed_png.h"
#include "platform/hosts/scripted/scripted_host.h"
#include "platform/platform.h"

namespace {

constexpr int kBadScript = 2;

// A snapshot that could not be written; carries the line that asked for it.
struct SnapshotFailed {
    int line;
    std::string what;
};

// The whole file, or the errno of the failure (a missing file, a folder...).
int readWholeFile(const std::string& path, std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return errno;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, count);
    const int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    return error;
}

int replay(const std::string& scriptPath) {
    std::string text;
    if (const int error = readWholeFile(scriptPath, text); error != 0) {
        std::fprintf(stderr, "%s: cannot read the script: %s\n", scriptPath.c_str(), std::strerror(error));
        return kBadScript;
    }

    glow::Script script;
    try {
        script = glow::parseScript(text);
    } catch (const glow::ScriptError& error) {
        std::fprintf(stderr, "%s:%d: %s\n", scriptPath.c_str(), error.line(), error.what());
        return kBadScript;
    }

    glow::ScriptedHost host(std::move(script));
    host.onSnapshot([](const glow::ScriptedSnapshot& snapshot, const glow::Screen& screen) {
        try {
            glow::writeFileReplacing(snapshot.file, glow::encodeScreenPng(screen));
        } catch (const std::runtime_error& error) {
            throw SnapshotFailed{snapshot.line, error.what()};
        }
    });
    glow::Platform platform(host);
    glow::Program program(platform);
    try {
        program.run();
    } catch (const glow::ScriptUsedUp&) {
        std::fprintf(stderr, "still running at end of script\n");
        return 0;
    } catch (const SnapshotFailed& failed) {
        std::fprintf(stderr, "%s:%d: %s\n", scriptPath.c_str(), failed.line, failed.what.c_str());
        return kBadScript;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "glowmarquint: error: %s\n", error.what());
        return 1;
    }
    if (host.snapshotsPending()) {
        const glow::ScriptedSnapshot& missed = host.nextPendingSnapshot();
        std::fprintf(stderr, "%s:%d: snapshot at %s never reached: the program ended at %s\n",
                     scriptPath.c_str(), missed.line, glow::formatHundredths(missed.atHundredths).c_str(),
                     glow::formatHundredths(host.elapsedHundredths()).c_str());
        return kBadScript;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glowmarquint-replay SCRIPT\n");
        return kBadScript;
    }
    return replay(argv[1]);
}
