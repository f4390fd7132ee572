// Honest exits of the program as a process: --version and unknown options
// before any window, the window without a display, output that cannot be
// written, named pipes that nobody reads and the bytes of names in messages.
#include "clitest.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using test::contains;
using test::Lines;

// No display of any kind, and no platform chosen for Qt.
const Lines NoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

TEST(ProgramExits, VersionIsPrintedWithoutADisplay)
{
    const auto run = test::runProcess({"--version"}, {}, NoDisplay);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "vextrel " VEXTREL_VERSION "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(test::runCli({"--version", "x"}).status, 2);
}

// Skips a test of the window's command line in a build without the window.
#ifdef VEXTREL_TEST_WINDOW
#define REQUIRE_WINDOW()
#else
#define REQUIRE_WINDOW() GTEST_SKIP() << "built without the window"
#endif

TEST(ProgramExits, AnUnknownOptionIsAUsageErrorWithoutADisplay)
{
    REQUIRE_WINDOW();
    const struct
    {
        Lines args;
        const char *message;
    } cases[] = {
        {{"-v"}, "vextrel: unknown option '-v'\n"},
        {{"--bogus"}, "vextrel: unknown option '--bogus'\n"},
        {{"--port", "sim", "-x"}, "vextrel: unknown option '-x'\n"},
        {{"--port=sim", "stray"}, "vextrel: unexpected operand 'stray'\n"},
        {{"--trace"}, "vextrel: --trace needs a value\n"},
        {{"-platform"}, "vextrel: -platform needs a value\n"},
        {{"--bad\x1B[2Jname"}, "vextrel: unknown option '--bad\\x1B[2Jname'\n"},
    };
    for (const auto &c : cases) {
        const auto run = test::runProcess(c.args, {}, NoDisplay);
        EXPECT_EQ(run.status, 2) << c.args[0];
        EXPECT_EQ(run.err.rfind(std::string(c.message) + "usage:\n", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(ProgramExits, TheWindowWithoutADisplaySaysSoAndExitsOne)
{
    REQUIRE_WINDOW();
    const auto none = test::runProcess({}, {}, NoDisplay);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err,
              "vextrel: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
              "set); the commands work without one, see vextrel --help\n");

    // A display that is named but cannot be reached: Qt's own abort (134)
    // becomes the same kind of message.
    Lines unreachable = NoDisplay;
    unreachable.back() = "QT_QPA_PLATFORM=xcb";
    unreachable.push_back("DISPLAY=:7319");
    const auto named = test::runProcess({"--port", "sim"}, {}, unreachable);
    EXPECT_EQ(named.status, 1) << named.err;
    EXPECT_TRUE(contains(named.err, "vextrel: no display to open the window on (")) << named.err;
    EXPECT_TRUE(contains(named.err, ":7319")) << named.err;
}

TEST(ProgramExits, TheWindowsTraceIsOpenedAsTheCommandsOne)
{
    REQUIRE_WINDOW();
    // The window's --trace goes the commands' way: a pipe nobody reads and
    // a missing folder are said at once, before any window.
    test::TempDir folder;
    const fs::path pipe = folder / "trace-pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const Lines offscreen = {"QT_QPA_PLATFORM=offscreen"};
    const auto unread = test::runProcess({"--trace", pipe.string()}, {}, offscreen);
    EXPECT_EQ(unread.status, 1);
    EXPECT_EQ(unread.err,
              "vextrel: cannot write the trace to " + pipe.string() + ": no program reads it\n");
    const auto missing = test::runProcess({"--trace=/nonexist/x"}, {}, offscreen);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "vextrel: cannot write the trace to /nonexist/x: No such file or directory\n");
}

TEST(ProgramExits, OutputThatCannotBeWrittenIsAnErrorWithItsReason)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const std::string file = test::defaultSettings().string();
    const struct
    {
        Lines args;
        const char *what;
    } cases[] = {
        {{"check", file}, "the outcome"},
        {{"--help"}, "the usage"},
        {{"--version"}, "the version"},
        {{"report", file, "-"}, "the report"},
        {{"program", file, "--fast", "--show"}, "what the keyboard holds"},
    };
    for (const auto &c : cases) {
        test::TempDir folder;
        test::Child::Options options;
        options.err = folder / "err";
        options.out = "/dev/full";
        test::Child child(c.args, options);
        EXPECT_EQ(child.wait(), 1) << c.args[0];
        const std::string err = test::readAll(folder / "err");
        EXPECT_TRUE(contains(err,
                             std::string("vextrel: cannot write ") + c.what
                                 + " to standard output: No space left on device\n"))
            << err;
    }
}

TEST(ProgramExits, ControlBytesInNamesAndWordsAreEscaped)
{
    test::TempDir folder;
    const std::string bad = (folder / "bad\x1B[31m\nname").string();
    const std::string shown = (folder / "bad\\x1B[31m\\nname").string();
    const auto check = test::runCli({"check", bad});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.err, shown + ": cannot open: No such file or directory\n");

    const auto command = test::runCli({"fro\x07"
                                       "b\rnicate"});
    EXPECT_EQ(command.status, 2);
    EXPECT_EQ(command.err.rfind("vextrel: unknown command 'fro\\x07b\\rnicate'\n", 0), 0u)
        << command.err;

    const auto trace = test::runCli(
        {"program", test::defaultSettings().string(), "--fast", "--trace", bad + "/x"});
    EXPECT_EQ(trace.status, 1);
    EXPECT_TRUE(
        contains(trace.err,
                 "vextrel: cannot write the trace to " + shown + "/x: No such file or directory\n"))
        << trace.err;
    for (const auto *run : {&check, &command, &trace})
        EXPECT_EQ(run->err.find('\x1B'), std::string::npos) << run->err;
}

TEST(ProgramExits, MessagesGiveTheirReason)
{
    test::TempDir folder;
    const std::string file = test::defaultSettings().string();
    const auto trace = test::runCli({"program", file, "--fast", "--trace", "/nonexist/x"});
    EXPECT_EQ(trace.status, 1);
    EXPECT_TRUE(contains(
        trace.err, "vextrel: cannot write the trace to /nonexist/x: No such file or directory\n"))
        << trace.err;

    fs::create_directory(folder / "dir");
    const auto report = test::runCli({"report", file, (folder / "dir").string() + "/"});
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.err, "vextrel: " + (folder / "dir").string() + "/: is a folder, not a file\n");
}

TEST(ProgramExits, ATraceIntoANamedPipeNobodyReadsIsRefusedAtOnce)
{
    test::TempDir folder;
    const fs::path pipe = folder / "trace-pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // As a process: the old program waited in open() for ever, deaf to signals.
    const auto run = test::runProcess(
        {"program", test::defaultSettings().string(), "--fast", "--trace", pipe.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(
        run.err, "vextrel: cannot write the trace to " + pipe.string() + ": no program reads it\n"))
        << run.err;
    EXPECT_FALSE(contains(run.err, "Process ok!"));
}

TEST(ProgramExits, AStopRequestEndsTheWaitForATraceReaderThatTakesNothing)
{
    // The reader opens the pipe, makes it one page small and never reads:
    // the trace of a whole run does not fit, so the program waits to write.
    // SIGINT ends that wait: the run stops after the sequence under way.
    test::TempDir folder;
    const fs::path pipe = folder / "trace-pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int capacity = ::fcntl(reader, F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, 0);
    test::Child::Options options;
    options.err = folder / "err";
    options.out = folder / "out";
    test::Child child(
        {"program", test::defaultSettings().string(), "--fast", "--trace", pipe.string()}, options);
    // Once the first line is in, the rest of the trace (some 14 KB) can only
    // wait: nothing ever reads it.
    bool started = false;
    for (int k = 0; k < 20000 && !started; ++k) {
        int held = 0;
        started = ::ioctl(reader, FIONREAD, &held) == 0 && held > 0;
        if (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(started);
    child.signal(SIGINT);
    EXPECT_EQ(child.wait(), 1);
    ::close(reader);
    const std::string err = test::readAll(folder / "err");
    EXPECT_TRUE(contains(err,
                         "vextrel: the trace could not be written to " + pipe.string()
                             + " (stopped while waiting for its reader); the run stopped "
                               "after key "))
        << err;
    EXPECT_FALSE(contains(err, "Process ok!"));
}

} // namespace
} // namespace vextrel
