/*
 * Checks which descriptors WordsOutput writes to and what arrives there: whole lines in a pipe or
 * a regular file, nothing for a terminal, /dev/null or -1. The pipe tests hold both ends in this
 * process, so what is said at one end is read back at the other without a thread or child.
 */
#include "platform/hosts/window/words_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/posix/temporary_folder.h"

namespace glow {
namespace {

struct Pipe {
    // -1 marks an end that is not open, so the destructor skips it.
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        if (pipe(ends) == 0) {
            read = ends[0];
            write = ends[1];
        }
    }
    ~Pipe() {
        if (read >= 0) close(read);
        if (write >= 0) close(write);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
};

std::string readAll(int descriptor) {
    std::string text;
    char buffer[256];
    // The writing end is still open, so a blocking read would wait for ever once the pipe is
    // drained; non-blocking, it returns -1 and ends the loop.
    fcntl(descriptor, F_SETFL, O_NONBLOCK);
    for (ssize_t count; (count = ::read(descriptor, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    return text;
}

TEST(WordsOutput, WritesLinesIntoAPipeOrAFile) {
    Pipe pipe;
    WordsOutput piped(pipe.write);
    ASSERT_TRUE(piped.writes());
    piped.say("column 1, row 1: space, 32; colour 15, white");
    piped.say("Board in words off");
    EXPECT_EQ(readAll(pipe.read), "column 1, row 1: space, 32; colour 15, white\nBoard in words off\n");

    TemporaryFolder folder;
    const std::string path = (folder.path() / "words.txt").string();
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    WordsOutput filed(file);
    filed.say("a line");
    close(file);
    const int again = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(readAll(again), "a line\n");
    close(again);
}

// A terminal shows the window's own output, /dev/null takes nothing: no
// line goes there.
TEST(WordsOutput, WritesNothingToATerminalOrDevNull) {
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const int side = open(ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(side, 0);
    EXPECT_FALSE(WordsOutput(side).writes());
    close(side);
    close(terminal);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    EXPECT_FALSE(WordsOutput(null).writes());
    close(null);
    EXPECT_FALSE(WordsOutput(-1).writes());
}

// A reader that is behind loses lines, the window never waits; one that
// has gone ends the writing, not the run (no SIGPIPE).
TEST(WordsOutput, NeverWaitsForItsReaderNorEndsWithIt) {
    Pipe pipe;
    // The 1000 lines make 101000 bytes, far more than this pipe takes: 4096 bytes hold 40 lines of
    // 101 (4040 bytes), not a 41st.
    fcntl(pipe.write, F_SETPIPE_SZ, 4096);
    WordsOutput words(pipe.write);
    const std::string line(100, 'w');
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1000; ++i)
        words.say(line);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(words.writes());
    const std::string kept = readAll(pipe.read);
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), 1000u * 101u);
    EXPECT_EQ(kept.size() % 101, 0u) << "only whole lines";

    close(pipe.read);
    // Keeps the destructor from closing the same number a second time.
    pipe.read = -1;
    words.say(line);
    EXPECT_FALSE(words.writes());
    // Once writing has ended, a further line must still return quietly.
    words.say(line);
}

}  // namespace
}  // namespace glow
