// The program and delay commands run in this process on the emulated
// keyboard, their waits only recorded (--fast).
#include "clitest.h"

#include "core/settingsfile.h"
#include "core/tables.h"
#include "link/keyboardlink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using test::contains;
using test::Lines;
using test::runCli;
using test::shippedTables;

// With --trace - the trace is written to standard output, so run.out, split into lines, must match
// the reference trace of the whole default run line for line, while progress and the final message
// go to standard error.
TEST(CliProgram, FastRunPrintsTheTraceOfEveryPosition)
{
    const auto run = runCli(
        {"program", test::defaultSettings().string(), "--port", "sim", "--fast", "--trace", "-"});
    // ASSERT rather than EXPECT, so a failed run stops here with its standard error shown instead
    // of going on to compare an empty trace.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::splitLines(run.out), test::defaultRunTrace());
    EXPECT_TRUE(contains(run.err, "84/84 positions")) << run.err;
    EXPECT_TRUE(contains(run.err, "Process ok!")) << run.err;
}

TEST(CliProgram, StringKeyFromAFileAndShowingWhatTheKeyboardHolds)
{
    test::TempDir folder;
    // A copy of the shipped tables, so key 1 is the only position that differs from the default
    // file.
    KeyTables tables = shippedTables();
    KeyDef &key = tables.KeyTable[1];
    key.IsString = true;
    // Codes is cleared first so that no slot left over from the shipped definition trails the ones
    // set below. Slot 2 holds -1, and both the expected frame and the --show line carry only three
    // codes, so that slot adds no byte.
    key.Codes = {};
    key.Codes[1] = 55;
    key.Codes[2] = -1;
    key.Codes[3] = 43;
    key.Codes[4] = 106;
    const fs::path file = folder / "string.txt";
    // WriteSettingsFile reports failure by returning false; the test stops then, because the run
    // would otherwise read a file that was never written.
    ASSERT_TRUE(WriteSettingsFile(tables, file));
    const fs::path traceFile = folder / "trace.txt";

    // The trace goes to its own file because --show prints what the emulated keyboard holds to
    // standard output, and the two must not mix.
    const auto run
        = runCli({"program", file.string(), "--fast", "--show", "--trace", traceFile.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const Lines trace = test::splitLines(test::readAll(traceFile));
    // Key 1's frame is 30 lines long; this guard keeps the slice below from reading past the end
    // of a short trace.
    ASSERT_GE(trace.size(), 30u);
    // Key 1 at matrix byte 18: its entry points at string 1, which holds the
    // codes of Shift(L), a and shift break.
    const Lines firstFrame(trace.begin(), trace.begin() + 30);
    // Each out 60 byte is followed by wait 100, except the last out 60 F4, which is followed by in
    // 21 BA and out 21 B8. The string's bytes 12 1C 99 come before the closing 00.
    EXPECT_EQ(firstFrame,
              (Lines {"wait 180", "in 21 B8",  "out 21 BA", "out 60 EA", "wait 100", "out 60 18",
                      "wait 100", "out 60 E9", "wait 100",  "out 60 00", "wait 100", "out 60 01",
                      "wait 100", "out 60 EA", "wait 100",  "out 60 01", "wait 100", "out 60 E8",
                      "wait 100", "out 60 12", "wait 100",  "out 60 1C", "wait 100", "out 60 99",
                      "wait 100", "out 60 00", "wait 100",  "out 60 F4", "in 21 BA", "out 21 B8"}));
    // Read back from the keyboard after the run: matrix byte 18, the kind string, the three stored
    // bytes and their names.
    EXPECT_TRUE(contains(run.out, "key  1 [18] string 12 1C 99 (Shift(L) a shift break)"))
        << run.out;
    // After a whole run no position may be reported as not programmed.
    EXPECT_FALSE(contains(run.out, "not programmed")) << run.out;
}

TEST(CliProgram, UnreadableSettingsSendNothing)
{
    test::TempDir folder;
    // The second line, Maybe, is the one rejected, so the error must begin with the file name
    // followed by :2:.
    const auto bad = folder.write("bad.txt", " 1 \r\nMaybe\r\n");
    const fs::path traceFile = folder / "trace.txt";
    const auto run = runCli({"program", bad.string(), "--fast", "--trace", traceFile.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(bad.string() + ":2: ", 0), 0u) << run.err;
    // No trace file is created, which shows the settings are read and rejected before the trace is
    // opened.
    EXPECT_FALSE(fs::exists(traceFile));
    EXPECT_FALSE(contains(run.err, "Process ok!"));
}

TEST(CliProgram, ExitStatuses)
{
    const std::string settings = test::defaultSettings().string();
    const struct
    {
        Lines args;
        // Passed to runCli as its second argument. The case giving xyz expects a message naming
        // VEXTREL_PORT, and the delay case giving sim succeeds without any --port option.
        const char *portVariable;
        // 2 for usage errors (missing or extra arguments, unknown ports, options that don't fit
        // together), 1 for files that cannot be read or written and delays out of range.
        int status;
        // Looked for anywhere in standard error, not only at its start.
        const char *message;
    } cases[] = {
        {{"program"}, nullptr, 2, "usage: vextrel program"},
        {{"program", "a", "b"}, nullptr, 2, "usage: vextrel program"},
        {{"program", settings, "--port", "serial"}, nullptr, 2, "unknown port"},
        {{"program", settings, "--fast"}, "xyz", 2, "VEXTREL_PORT"},
        {{"program", settings, "--port=hw", "--fast"}, nullptr, 2, "emulated keyboard"},
        {{"program", "/no/such/file.txt", "--fast"}, nullptr, 1, "/no/such/file.txt"},
        {{"program", settings, "--fast", "--trace", "/no/such/dir/t"},
         nullptr,
         1,
         "cannot write the trace"},
        {{"delay"}, nullptr, 2, "usage: vextrel delay"},
        {{"delay", "256", "--fast"}, nullptr, 1, "0 to 255"},
        {{"delay", "-1", "--fast"}, nullptr, 1, "0 to 255"},
        {{"delay", "1e2", "--fast"}, nullptr, 1, "0 to 255"},
        {{"delay", "5", "--fast"}, "sim", 0, "Set OK!"},
    };
    for (const auto &c : cases) {
        const auto run = runCli(c.args, c.portVariable);
        EXPECT_EQ(run.status, c.status) << c.args[0] << " " << run.err;
        EXPECT_TRUE(contains(run.err, c.message)) << run.err;
        // Only failing runs must leave standard output empty; the successful delay case may print
        // to it.
        if (c.status != 0) {
            EXPECT_TRUE(run.out.empty()) << run.out;
        }
    }
}

TEST(CliDelay, SendsTheKeyDelayCommand)
{
    // --show follows the trace on standard output, so the expected frame is only a prefix of
    // run.out. Unlike a programming position, this frame has no leading wait 180.
    const auto run = runCli({"delay", "1", "--fast", "--trace", "-", "--show"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Lines expected = {"in 21 B8",  "out 21 BA", "out 60 EA", "wait 100",  "out 60 81",
                            "wait 100",  "out 60 E8", "wait 100",  "out 60 01", "wait 100",
                            "out 60 00", "wait 100",  "out 60 F4", "in 21 BA",  "out 21 B8"};
    const Lines out = test::splitLines(run.out);
    // Guards the prefix slice below from reading past the end of out.
    ASSERT_GE(out.size(), expected.size());
    EXPECT_EQ(Lines(out.begin(), out.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_TRUE(contains(run.out, "key delay: 1\n"));
}

TEST(CliProgram, TraceIsNeverWrittenOverTheSettingsFile)
{
    test::TempDir folder;
    const fs::path file = folder / "settings.txt";
    fs::copy_file(test::defaultSettings(), file);
    // The symlink's target is relative, so it resolves inside folder to settings.txt.
    fs::create_symlink("settings.txt", folder / "link.txt");
    // A hard link is the same file under another name, so comparing path strings alone would not
    // catch it.
    fs::create_hard_link(file, folder / "hard.txt");
    const std::string original = test::readAll(file);
    // Four names for one file: the file itself, a symlink, a hard link and a path with a ./
    // component. Each one must be refused.
    for (const fs::path &trace :
         {file, folder / "link.txt", folder / "hard.txt", folder / "." / "settings.txt"}) {
        const auto run = runCli({"program", file.string(), "--fast", "--trace", trace.string()});
        EXPECT_EQ(run.status, 1) << trace;
        // The message names the settings file as it was given, whichever alias the trace used.
        EXPECT_TRUE(contains(run.err, "is the settings file " + file.string() + " itself"))
            << run.err;
        // Refused before the keyboard was even opened: that one line is all.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // The file is checked after each attempt, so a write through any single alias is caught.
        EXPECT_EQ(test::readAll(file), original) << trace;
    }
    // The symlink itself is still there, not replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
}

TEST(CliProgram, FailsWhenTheKeyboardWouldMisreadAPosition)
{
    // Key 5 a string whose second code has no table entry: it goes out as
    // 0x00, which ends the string there, and the rest is misread.
    test::TempDir folder;
    KeyTables tables = shippedTables();
    // Precondition: code 150 has no entry in the shipped make-code table. If the tables change,
    // this fails instead of the test passing for the wrong reason.
    ASSERT_TRUE(tables.MakeCodeKeyTable[150].empty());
    KeyDef &key = tables.KeyTable[5];
    key.IsString = true;
    key.Codes = {};
    key.Codes[1] = 43;
    key.Codes[2] = 150;
    key.Codes[3] = 55;
    const fs::path file = folder / "empty-entry.txt";
    ASSERT_TRUE(WriteSettingsFile(tables, file));

    // Sent only when the user insists: check's warning comes first.
    const auto run = runCli({"program", file.string(), "--fast", "--force"});
    // With --force the run goes ahead despite the warning, then fails with status 1 at key 5 and
    // reports keys 1 to 4 as programmed.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, ": warning: key 5: code slot 2 holds code 150")) << run.err;
    EXPECT_TRUE(contains(run.err, "vextrel: key 5: the keyboard would misread its bytes (byte "))
        << run.err;
    EXPECT_TRUE(contains(run.err, "Keys 1 to 4 were programmed, key 5 misread")) << run.err;
    EXPECT_FALSE(contains(run.err, "Process ok!"));
}

TEST(CliProgram, RefusesWhatCheckWarnsAboutBeforeAnyByte)
{
    // A string naming an empty entry, and a single key whose attribute has none.
    test::TempDir folder;
    KeyTables tables = shippedTables();
    // The same precondition as in the test above: code 150 must still have an empty entry.
    ASSERT_TRUE(tables.MakeCodeKeyTable[150].empty());
    tables.KeyTable[5].IsString = true;
    tables.KeyTable[5].Codes = {};
    tables.KeyTable[5].Codes[1] = 43;
    tables.KeyTable[5].Codes[2] = 150;
    // Key 9 becomes a single key whose CodeIndex is 150, the code with an empty entry. Together
    // with key 5 this gives the 2 definitions the refusal counts.
    tables.KeyTable[9].IsString = false;
    tables.KeyTable[9].CodeIndex = 150;
    const fs::path file = folder / "empty-entry.txt";
    ASSERT_TRUE(WriteSettingsFile(tables, file));
    const fs::path trace = folder / "trace.txt";

    // The refusal must not depend on --fast: the paced run is refused the same way, before the
    // trace is opened.
    for (const bool fast : {true, false}) {
        test::Lines args = {"program", file.string(), "--trace", trace.string(), "--show"};
        if (fast)
            args.push_back("--fast");
        const auto run = runCli(args);
        EXPECT_EQ(run.status, 1);
        // The warnings as check gives them, then the refusal; nothing else.
        const auto check = runCli({"check", file.string()});
        EXPECT_EQ(check.status, 0);
        ASSERT_FALSE(check.err.empty());
        EXPECT_EQ(run.err.rfind(check.err, 0), 0u) << run.err;
        // After check's warnings comes exactly one refusal line, naming the file and the count.
        EXPECT_EQ(run.err.substr(check.err.size()),
                  "vextrel: " + file.string()
                      + ": 2 definitions would reach the keyboard as wrong bytes; nothing was "
                        "sent (correct the file, or program it anyway with --force)\n");
        // --show prints nothing, because no keyboard was ever opened.
        EXPECT_EQ(run.out, "");
        // Not even the trace was opened.
        EXPECT_FALSE(fs::exists(trace));
    }

    // With --force every position goes out; the run stops where the keyboard
    // misreads, as before.
    const auto forced = runCli({"program", file.string(), "--fast", "--force"});
    // Forcing it only moves the failure to the keyboard: status 1 at key 5.
    EXPECT_EQ(forced.status, 1);
    EXPECT_TRUE(contains(forced.err, "key 5: the keyboard would misread")) << forced.err;

    // A file without warnings needs no --force; --force changes nothing then.
    const auto clean = runCli({"program", test::defaultSettings().string(), "--fast", "--force"});
    // Status 0 shows that --force has no effect on a file without warnings.
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_TRUE(contains(clean.err, "Process ok!"));
    // delay has no such check: --force is a usage error there.
    const auto delay = runCli({"delay", "30", "--fast", "--force"});
    // 2 is the usage-error status, the same as for any option delay does not take.
    EXPECT_EQ(delay.status, 2);
    EXPECT_TRUE(contains(delay.err, "--force is an option of program only")) << delay.err;
}

} // namespace
} // namespace vextrel
