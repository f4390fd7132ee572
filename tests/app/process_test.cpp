// The program as a process: what only a real process shows. Signals during a
// paced run, a trace reader that goes away, and the exit statuses and
// standard streams that main() hands on.
#include "clitest.h"

#include "link/cancellation.h"
#include "link/keyboardlink.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using test::Child;
using test::contains;
using test::Lines;

// The first n lines of the whole run's trace.
Lines runPrefix(std::size_t n)
{
    const Lines &trace = test::defaultRunTrace();
    return Lines(trace.begin(), trace.begin() + static_cast<long>(n));
}

// One past the mask restore that ends the run's first sequence.
std::size_t endOfFirstSequence()
{
    const Lines &trace = test::defaultRunTrace();
    const auto enable = std::find(trace.begin(), trace.end(), "out 60 F4");
    return static_cast<std::size_t>(enable - trace.begin()) + 3;
}

// The program on a real paced run, its trace in a file.
struct PacedRun
{
    test::TempDir folder;
    fs::path trace = folder / "trace.txt";
    fs::path err = folder / "err";
    Child child {{"program", test::defaultSettings().string(), "--trace", trace.string()},
                 {.err = err, .out = trace}};
};

class CliSignalTest : public ::testing::TestWithParam<int>
{
};

TEST_P(CliSignalTest, FinishesTheSequenceUnderWayThenStops)
{
    // The signal comes once the first sequence has begun.
    const int signalNumber = GetParam();
    const std::string name = SignalRequests::name(signalNumber);
    PacedRun run;
    ASSERT_TRUE(test::waitForText(run.trace, "out 21 BA"));
    run.child.signal(signalNumber);
    EXPECT_EQ(run.child.wait(), 1);

    const std::string err = test::readAll(run.err);
    EXPECT_TRUE(
        contains(err, "vextrel: " + name + ": finishing the sequence under way with its pacing"))
        << err;
    EXPECT_TRUE(contains(err,
                         "vextrel: interrupted by " + name
                             + "; the run stopped after key 1: key 1 was programmed; keys 2 "
                               "to 78 and key-lock positions 1 to 6 were not."))
        << err;
    EXPECT_FALSE(contains(err, "Process ok!"));
    // Byte for byte the uninterrupted run, up to the end of key 1's sequence.
    EXPECT_EQ(test::splitLines(test::readAll(run.trace)), runPrefix(endOfFirstSequence()));
}

TEST(CliSignal, ARunSinceAnOldFileStopsAsAWholeRunDoes)
{
    // Keys 3 and 40 differ from the shipped file; SIGINT during key 3.
    test::TempDir folder;
    std::string bytes = test::readAll(test::defaultSettings());
    auto setLine = [&bytes](int line, const std::string &text) {
        std::size_t start = 0;
        for (int k = 1; k < line; ++k)
            start = bytes.find('\n', start) + 1;
        bytes.replace(start, bytes.find('\r', start) - start, text);
    };
    setLine(2 * 6 + 4, " 2 "); // key 3's attribute
    setLine(39 * 6 + 4, " 2 "); // key 40's attribute
    const fs::path newFile = folder.write("new.txt", bytes);
    const fs::path trace = folder / "trace.txt";
    const fs::path err = folder / "err";
    Child child({"program", newFile.string(), "--since", test::defaultSettings().string(),
                 "--trace", trace.string()},
                {.err = err, .out = trace});
    ASSERT_TRUE(test::waitForText(trace, "out 21 BA"));
    child.signal(SIGINT);
    EXPECT_EQ(child.wait(), 1);

    const std::string text = test::readAll(err);
    EXPECT_TRUE(contains(text, "2 of 84 positions differ from")) << text;
    EXPECT_TRUE(contains(text,
                         "vextrel: interrupted by SIGINT; the run stopped after key 3: key 3 "
                         "was programmed; key 40 was not. Send them again to finish, or "
                         "program every position."))
        << text;
    EXPECT_FALSE(contains(text, "Process ok!"));
    // Key 3's position alone, to the end of its sequence: F4 and the mask.
    const Lines lines = test::splitLines(test::readAll(trace));
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines.front(), "wait 180");
    EXPECT_EQ(lines[5], "out 60 28"); // key 3's matrix byte
    EXPECT_EQ(lines[11], "out 60 02"); // its new attribute
    EXPECT_EQ(lines[13], "out 60 F4");
    EXPECT_EQ(lines.back(), "out 21 B8");
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto &info) { return SignalRequests::name(info.param) + 3; });

TEST(CliSignal, SecondInterruptStopsAtOnceWithTheClosingByte)
{
    // Key 1's sequence lasts about half a second. On a loaded machine the
    // second request can arrive after it has ended, and the run then stops
    // after key 1 as on a single request: that attempt lost the race, not
    // the check, so it is made again.
    std::string message;
    Lines lines;
    for (int attempt = 0; attempt < 5; ++attempt) {
        PacedRun run;
        ASSERT_TRUE(test::waitForText(run.trace, "out 21 BA"));
        run.child.signal(SIGINT);
        // The second only once the first has been seen, or the two could merge.
        ASSERT_TRUE(test::waitForText(run.err, "interrupt again to stop at once"));
        run.child.signal(SIGINT);
        EXPECT_EQ(run.child.wait(), 1);
        message = test::readAll(run.err);
        lines = test::splitLines(test::readAll(run.trace));
        if (!contains(message, "the run stopped after key 1: key 1 was programmed"))
            break;
    }

    EXPECT_TRUE(contains(message, "vextrel: SIGINT, a second request: stopping at once"))
        << message;
    EXPECT_TRUE(contains(message, "the run stopped at once inside key 1, after ")) << message;
    EXPECT_TRUE(contains(message, HalfSentRunAdvice)) << message;

    // Part of key 1, each byte with its wait, then only 0xF4 and the mask.
    ASSERT_GT(lines.size(), 6u);
    const Lines tail(lines.end() - 3, lines.end());
    EXPECT_EQ(tail, (Lines {"out 60 F4", "in 21 BA", "out 21 B8"}));
    const std::size_t sent = lines.size() - 3;
    EXPECT_LT(sent, endOfFirstSequence() - 3);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(sent)), runPrefix(sent));
    EXPECT_EQ(lines[sent - 1], "wait 100");
}

TEST(CliSignal, TraceReaderGoingAwayStopsTheRunWithAMessage)
{
    // vextrel program ... --trace - | head: the reader leaves after a few lines.
    test::TempDir folder;
    Child child({"program", test::defaultSettings().string(), "--trace", "-"},
                {.err = folder / "err"});
    ASSERT_TRUE(child.readUntil("out 21 BA"));
    child.closeOutput();
    EXPECT_EQ(child.wait(), 1); // not ended by SIGPIPE

    const std::string err = test::readAll(folder / "err");
    EXPECT_TRUE(contains(err,
                         "vextrel: the trace could not be written to standard output (Broken "
                         "pipe); the run stopped after key 1: key 1 was programmed;"))
        << err;
    EXPECT_FALSE(contains(err, "Process ok!"));
}

TEST(CliProcess, ExitStatusesAndStandardStreams)
{
    const std::string settings = test::defaultSettings().string();
    const struct
    {
        Lines args;
        int status;
        const char *out; // what standard output starts with
        const char *err; // what standard error starts with
    } cases[] = {
        {{"--help"}, 0, "usage:\n  vextrel ", ""},
        {{"check", settings}, 0, settings.c_str(), ""},
        {{"report", settings, "-"}, 0, "Key Number:1 (Single Key)\r\n", ""},
        {{"check"}, 2, "", "usage: vextrel check FILE\n"},
        {{"frobnicate"}, 2, "", "vextrel: unknown command 'frobnicate'\nusage:\n"},
        {{"check", "/no/such/file.txt"}, 1, "", "/no/such/file.txt: cannot open"},
        {{"delay", "90", "--fast", "--port=hw"}, 2, "", "vextrel: --fast skips the waits"},
    };
    for (const auto &c : cases) {
        const auto run = test::runProcess(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << " " << run.err;
        EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    }
}

TEST(CliProcess, ReportNeverReplacesItsInputNamedRelativeToTheWorkingFolder)
{
    test::TempDir dir;
    fs::copy_file(test::defaultSettings(), dir / "input.txt");
    const auto run = test::runProcess({"report", "input.txt", "./input.txt"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "is the settings file")) << run.err;
    EXPECT_EQ(test::readAll(dir / "input.txt"), test::readAll(test::defaultSettings()));
}

} // namespace
} // namespace vextrel

namespace vextrel {
namespace {

// A set-id program (or one with file capabilities) still loads plugins and
// settings that the user who starts it controls: it must refuse to run at all.
TEST(CliProcess, RefusesToRunWithRaisedPrivileges)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "making a set-user-ID copy of the program needs root";
    test::TempDir dir;
    struct statvfs mount
    {
    };
    if (statvfs(dir.path().c_str(), &mount) == 0 && (mount.f_flag & ST_NOSUID))
        GTEST_SKIP() << dir.path() << " is mounted nosuid";
    const std::filesystem::path copy = dir / "vextrel";
    std::filesystem::copy_file(VEXTREL_EXE, copy);
    // Owned by nobody and set-user-ID: run by root, the effective user changes.
    ASSERT_EQ(chown(copy.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(copy.c_str(), 04755), 0);
    std::filesystem::permissions(
        dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);

    const std::filesystem::path err = dir / "err.txt";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        const char *argv[] = {copy.c_str(), "--help", nullptr};
        execv(copy.c_str(), const_cast<char *const *>(argv));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string text = test::readAll(err);
    EXPECT_EQ(text.rfind("vextrel: refusing to run with raised privileges", 0), 0u) << text;
}

} // namespace
} // namespace vextrel
