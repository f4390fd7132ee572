// program --since, diff, and check's warning about modifiers a string leaves
// held: in this process on the emulated keyboard, waits only recorded.
#include "clitest.h"

#include "core/settingsfile.h"
#include "core/tables.h"
#include "link/emulatedkeyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace vextrel {
namespace {

namespace fs = std::filesystem;
using test::contains;
using test::Lines;
using test::runCli;
using test::shippedTables;

// The positions of a run's trace: each "wait 180", its frame, "wait 180".
std::vector<Lines> positionsOf(const Lines &trace)
{
    // Splits a trace into groups. A line met outside a position starts a new group, and each wait
    // 180 toggles inside, so a pair of wait 180 lines brackets one group. For example, w180 a b
    // w180 w180 c w180 gives [w180 a b w180] and [w180 c w180]. Any line outside such a pair forms
    // a group of its own, which would break the count of 84 checked by the caller.
    std::vector<Lines> positions;
    bool inside = false;
    for (const std::string &line : trace) {
        if (!inside)
            positions.emplace_back();
        positions.back().push_back(line);
        if (line == "wait 180")
            inside = !inside;
    }
    return positions;
}

// The trace of a run of args (a program command) on the emulated keyboard.
Lines traceOf(const Lines &args, test::CliRun *run = nullptr)
{
    // Appends the options that select the emulated keyboard, skip the waits and send the trace to
    // standard output, so the returned lines are the whole trace.
    Lines words = args;
    words.insert(words.end(), {"--fast", "--port", "sim", "--trace", "-"});
    const test::CliRun result = runCli(words);
    // A failed run is only reported, not stopped; its trace, possibly empty, is still returned and
    // fails the comparison later.
    EXPECT_EQ(result.status, 0) << result.err;
    // When given, run receives a copy of the whole result, so the caller can inspect standard
    // error.
    if (run)
        *run = result;
    return test::splitLines(result.out);
}

// Plays the port writes of traces into one emulated keyboard, in order, as
// the keyboard of one machine would receive them run after run.
void replay(EmulatedKeyboard &keyboard, const Lines &trace)
{
    // An ASSERT inside this void helper returns from replay only; the calling test goes on.
    ASSERT_TRUE(keyboard.InitializeWinIo());
    for (const std::string &line : trace) {
        std::istringstream words(line);
        std::string verb;
        unsigned port = 0;
        unsigned value = 0;
        // Port and value are read as hexadecimal, so out 60 F4 gives port 0x60 and value 0xF4. A
        // line with fewer words leaves them at 0.
        words >> verb >> std::hex >> port >> value;
        // Only out lines change the keyboard; wait and in lines are parsed and then dropped, so
        // timing and reads play no part.
        if (verb == "out")
            keyboard.SetPortVal(static_cast<std::uint16_t>(port), static_cast<std::uint8_t>(value));
    }
    // Opened at the start and shut down at the end of each trace, so two replays into one keyboard
    // are two separate sessions on it.
    keyboard.ShutdownWinIo();
}

// One way of changing the shipped tables, together with what program --since must send for it and
// say about it.
struct SinceCase
{
    // A label for the case; the test body never reads it.
    const char *what;
    std::function<void(KeyTables &)> change;
    // Keys are steps 1 to 78 and key-lock positions follow them, so key-lock position 3 is step 78
    // + 3 = 81 and position 6 is step 84.
    std::vector<int> steps; // the run steps that differ, 1..84
    // Looked for anywhere in standard error, not only at its start.
    const char *told; // the line before the run
};

class CliSinceTest : public ::testing::TestWithParam<SinceCase>
{
};

TEST_P(CliSinceTest, SendsExactlyTheChangedPositionsAndLeavesTheNewDefinitions)
{
    const SinceCase &c = GetParam();
    test::TempDir folder;
    const std::string oldFile = test::defaultSettings().string();
    KeyTables tables = shippedTables();
    // The change is applied to a copy of the shipped tables, so the old file is always the shipped
    // default.
    c.change(tables);
    const fs::path newFile = folder / "new.txt";
    ASSERT_TRUE(WriteSettingsFile(tables, newFile));

    // The reference: the new file programmed in full, position by position.
    const Lines whole = traceOf({"program", newFile.string()});
    test::CliRun run;
    // The --since run; its result is kept in run so its messages can be checked.
    const Lines since = traceOf({"program", newFile.string(), "--since", oldFile}, &run);

    // Exactly the changed positions' lines of the whole run, in its order.
    Lines expected;
    const auto positions = positionsOf(whole);
    // 84 groups, one per position, must exist for steps to index them. Steps count from 1, so step
    // 40 is positions[39].
    ASSERT_EQ(positions.size(), 84u);
    for (const int step : c.steps)
        expected.insert(expected.end(), positions[static_cast<std::size_t>(step - 1)].begin(),
                        positions[static_cast<std::size_t>(step - 1)].end());
    // The --since trace must be exactly those groups joined in step order, with nothing sent for
    // unchanged positions and no frame of its own.
    EXPECT_EQ(since, expected);
    EXPECT_TRUE(contains(run.err, c.told)) << run.err;
    // With no changed step nothing is sent, and the test returns before the replays because there
    // is nothing to apply.
    if (c.steps.empty()) {
        EXPECT_FALSE(contains(run.err, "Process ok!")) << run.err;
        EXPECT_FALSE(contains(run.err, "emulated keyboard")) << run.err; // no port opened
        return;
    }
    // The success message gives the count of positions sent out of 84; for the four-position case
    // it reads Process ok! 4 of 84.
    EXPECT_TRUE(contains(run.err, "Process ok! " + std::to_string(c.steps.size()) + " of 84 "))
        << run.err;
    EXPECT_TRUE(contains(run.err,
                         std::to_string(c.steps.size()) + "/" + std::to_string(c.steps.size())
                             + " positions"))
        << run.err;

    // The old file programmed, then the new one --since the old, into one
    // keyboard: it holds what programming the new file alone gives.
    EmulatedKeyboard machine;
    // The old file's full run first, then only the changed positions on top: this is a keyboard
    // updated in place.
    replay(machine, traceOf({"program", oldFile}));
    replay(machine, since);
    EmulatedKeyboard fresh;
    replay(fresh, whole);
    // For keys and key-lock positions, the keyboard updated in place matches one that only ever
    // received the new file.
    EXPECT_EQ(machine.keys(), fresh.keys());
    EXPECT_EQ(machine.locks(), fresh.locks());
    // Sending only part of a run onto a keyboard that already holds the old run must not break the
    // protocol.
    EXPECT_TRUE(machine.protocolErrors().empty());
    // And everything, stored strings included, as a whole run over the old.
    EmulatedKeyboard rerun;
    replay(rerun, traceOf({"program", oldFile}));
    replay(rerun, whole);
    EXPECT_EQ(machine.strings(), rerun.strings());
}

// Every step from 1 to 84, for the case that changes every position.
std::vector<int> everyStep()
{
    std::vector<int> all;
    for (int step = 1; step <= 84; ++step)
        all.push_back(step);
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CliSinceTest,
    ::testing::Values(SinceCase {"nothing",
                                 [](KeyTables &) {},
                                 {},
                                 "no position differs from " VEXTREL_DATA_DIR
                                 "/default.txt; nothing was sent"},
                      SinceCase {"only the free text",
                                 [](KeyTables &t) { t.KeyTable[7].Text = "till"; },
                                 {},
                                 "no position differs"},
                      SinceCase {"one key",
                                 [](KeyTables &t) { t.KeyTable[40].AttrIndex = 2; },
                                 {40},
                                 "1 of 84 positions differ from " VEXTREL_DATA_DIR
                                 "/default.txt: key 40\n"},
                      SinceCase {"one key-lock position",
                                 [](KeyTables &t) { t.LockTable[3].CodeIndex = 43; },
                                 {81},
                                 "1 of 84 positions differ from " VEXTREL_DATA_DIR
                                 "/default.txt: key-lock position 3\n"},
                      SinceCase {"a string key",
                                 [](KeyTables &t) {
                                     // Slot 0 stays 0 and slots 1 to 4 hold the codes.
                                     t.KeyTable[12].IsString = true;
                                     t.KeyTable[12].Codes = {0, 55, 43, 106, 60};
                                 },
                                 {12},
                                 ": key 12\n"},
                      SinceCase {"keys and a lock",
                                 [](KeyTables &t) {
                                     // Keys 1, 2 and 78 are steps 1, 2 and 78, and key-lock
                                     // position 6 is step 84. The message lists keys and key-lock
                                     // positions separately.
                                     t.KeyTable[1].CodeIndex = 60;
                                     t.KeyTable[2].CodeIndex = 60;
                                     t.KeyTable[78].AttrIndex = 1;
                                     t.LockTable[6].AttrIndex = 2;
                                 },
                                 {1, 2, 78, 84},
                                 "4 of 84 positions differ from " VEXTREL_DATA_DIR
                                 "/default.txt: keys 1, 2 and 78 and key-lock position 6\n"},
                      SinceCase {"everything",
                                 [](KeyTables &t) {
                                     // Every key becomes a string with one code, key % 50 + 2: key
                                     // 1 gives 3, key 50 gives 2 and key 78 gives 30.
                                     for (int key = 1; key <= KeyCount; ++key) {
                                         KeyDef &def = t.KeyTable[static_cast<std::size_t>(key)];
                                         def.IsString = true;
                                         def.Codes = {0, static_cast<std::int16_t>(key % 50 + 2)};
                                     }
                                     // Each key-lock position gets attribute 5, so all six differ
                                     // too and every step is sent.
                                     for (int lock = 1; lock <= LockCount; ++lock)
                                         t.LockTable[static_cast<std::size_t>(lock)].AttrIndex = 5;
                                 },
                                 everyStep(), "84 of 84 positions differ"}));

// Here the shipped file is the new one and the altered file is the old, so the --since trace must
// equal the whole default run.
TEST(CliSince, EverythingChangedIsTheWholeRunsTrace)
{
    // The shipped file since a file whose every position differs from it.
    test::TempDir folder;
    KeyTables tables = shippedTables();
    for (int key = 1; key <= KeyCount; ++key) {
        // A string sends no attribute: every key a single key here.
        tables.KeyTable[static_cast<std::size_t>(key)].IsString = false;
        // The test needs attribute 7 to differ from every shipped one; any position left equal
        // would be skipped and the traces would not match.
        tables.KeyTable[static_cast<std::size_t>(key)].AttrIndex = 7;
    }
    for (int lock = 1; lock <= LockCount; ++lock)
        tables.LockTable[static_cast<std::size_t>(lock)].AttrIndex = 7;
    const fs::path other = folder / "other.txt";
    ASSERT_TRUE(WriteSettingsFile(tables, other));
    EXPECT_EQ(traceOf({"program", test::defaultSettings().string(), "--since", other.string()}),
              test::defaultRunTrace());
}

TEST(CliSince, ABadFileEitherSideSendsNothing)
{
    test::TempDir folder;
    const auto bad = folder.write("bad.txt", " 1 \r\nMaybe\r\n");
    const std::string good = test::defaultSettings().string();
    // Three pairs: a bad new file, a bad old file, and an old file that does not exist.
    for (const auto &[newFile, oldFile] :
         {std::pair {bad.string(), good}, std::pair {good, bad.string()},
          std::pair {good, (folder / "missing.txt").string()}}) {
        const fs::path traceFile = folder / "trace.txt";
        const auto run = runCli(
            {"program", newFile, "--since", oldFile, "--fast", "--trace", traceFile.string()});
        EXPECT_EQ(run.status, 1) << run.err;
        // The error must name the bad side: the old file when the new one is good, and the new
        // file otherwise.
        EXPECT_TRUE(contains(run.err, newFile == good ? oldFile : newFile)) << run.err;
        // No trace is opened whichever side fails, so both files are read before anything is sent.
        EXPECT_FALSE(fs::exists(traceFile));
        EXPECT_FALSE(contains(run.err, "Process ok!"));
    }
}

TEST(CliSince, OptionsAsProgramHasThem)
{
    test::TempDir folder;
    const std::string good = test::defaultSettings().string();
    // --since needs its file; delay has no --since.
    EXPECT_EQ(runCli({"program", good, "--since"}).status, 2);
    EXPECT_EQ(runCli({"program", good, "--since="}).status, 2);
    const auto delay = runCli({"delay", "90", "--since", good});
    EXPECT_EQ(delay.status, 2);
    EXPECT_TRUE(contains(delay.err, "--since is an option of program only")) << delay.err;
    // The trace is never written over the file the keyboard holds.
    const fs::path old = folder / "old.txt";
    fs::copy_file(good, old);
    // The trace path is the --since file, which is refused with status 1 and leaves that file as
    // it was.
    const auto over = runCli({"program", good, "--since", old.string(), "--trace", old.string()});
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(test::readAll(old), test::readAll(good));
    // --show lists what the emulated keyboard of this run holds: the
    // position sent, the others not programmed.
    KeyTables tables = shippedTables();
    tables.KeyTable[27].CodeIndex = 60;
    const fs::path newFile = folder / "new.txt";
    ASSERT_TRUE(WriteSettingsFile(tables, newFile));
    // The --since=FILE form is accepted just as --since FILE is.
    const auto show = runCli({"program", newFile.string(), "--since=" + good, "--fast", "--show"});
    ASSERT_EQ(show.status, 0) << show.err;
    // Only key 27 differs, so the emulated keyboard of this run holds that key alone and key 28
    // shows as not programmed.
    EXPECT_TRUE(contains(show.out, "key 27 [1A] single 32 00 (b, Normal State)")) << show.out;
    EXPECT_TRUE(contains(show.out, "key 28 [22] not programmed")) << show.out;
}

TEST(CliDiff, EqualFilesSayNothingAndGiveZero)
{
    const std::string file = test::defaultSettings().string();
    // A file diffed against itself: status 0 and no output on either stream.
    const auto run = runCli({"diff", file, file});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST(CliDiff, ListsEachPositionThatDiffersAndHow)
{
    test::TempDir folder;
    KeyTables tables = shippedTables();
    tables.KeyTable[40].IsString = true;
    // Slots 1 to 4 hold codes, followed by a 0 and a -1; the expected diff line renders the string
    // as ShiftL{ <A> } b.
    tables.KeyTable[40].Codes = {0, 55, 43, 106, 60, 0, -1};
    tables.KeyTable[27].AttrIndex = 2;
    tables.LockTable[2].CodeIndex = 60;
    tables.KeyTable[5].Text = "only the text"; // not held by the keyboard
    // Two codes of one name: "Pause" (104, 77) and (113, 9E).
    tables.KeyTable[6].CodeIndex = 104;
    // pause differs from tables only in key 6's code, so its diff against tables has a single
    // line.
    KeyTables pause = tables;
    pause.KeyTable[6].CodeIndex = 113;
    const fs::path oldFile = folder / "old.txt";
    const fs::path newFile = folder / "new.txt";
    ASSERT_TRUE(WriteSettingsFile(tables, newFile));
    ASSERT_TRUE(WriteSettingsFile(pause, oldFile));

    const auto run = runCli({"diff", test::defaultSettings().string(), newFile.string()});
    // Status 1 means the files differ, unlike 2, which is for trouble reading them.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out,
              "key 6: [F5](Normal State) -> [Pause](Normal State)\n"
              "key 27: [q](Normal State) -> [Q](Shift State)\n"
              "key 40: [a](Normal State) -> string \"ShiftL{ <A> } b\"\n"
              "key-lock position 2: [F2](Ctrl State) -> [b](Ctrl State)\n");
    // Key 5 differs only in its free text, so it is counted on standard error and not listed on
    // standard output.
    EXPECT_EQ(run.err,
              "vextrel: 1 more position differs only in what the keyboard does not hold "
              "(free text, or entries its kind of definition does not send)\n");

    // The same name for other bytes: the bytes say how they differ.
    const auto names = runCli({"diff", oldFile.string(), newFile.string()});
    EXPECT_EQ(names.status, 1) << names.err;
    EXPECT_EQ(names.out,
              "key 6: [Pause](Normal State) -> [Pause](Normal State) "
              "(EA 40 E9 9E 00 -> EA 40 E9 77 00)\n");
    // Standard error is empty because pause was copied from tables and so has the same free text
    // for key 5.
    EXPECT_EQ(names.err, "");
}

TEST(CliDiff, TroubleIsStatusTwoAndNamesTheFileAndLine)
{
    test::TempDir folder;
    const auto bad = folder.write("bad.txt", " 1 \r\nMaybe\r\n");
    const std::string good = test::defaultSettings().string();
    for (const auto &[a, b] : {std::pair {bad.string(), good}, std::pair {good, bad.string()}}) {
        const auto run = runCli({"diff", a, b});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind(bad.string() + ":2: ", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
    const auto missing = runCli({"diff", good, (folder / "none.txt").string()});
    // A missing file is also status 2, and the error names it.
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(contains(missing.err, "none.txt")) << missing.err;
    for (const Lines &words :
         {Lines {"diff"}, Lines {"diff", good}, Lines {"diff", good, good, good}}) {
        const auto usage = runCli(words);
        EXPECT_EQ(usage.status, 2);
        // Too few or too many file arguments all give the same single usage line.
        EXPECT_EQ(usage.err, "usage: vextrel diff OLD NEW\n");
    }
}

TEST(CliCheck, WarnsAboutAStringThatLeavesAModifierHeldWithoutFailing)
{
    test::TempDir folder;
    KeyTables tables = shippedTables();
    tables.KeyTable[2].IsString = true;
    tables.KeyTable[2].Codes = {0, 68, 43, -1}; // Ctrl(L) a: Ctrl stays held
    tables.KeyTable[3].IsString = true;
    tables.KeyTable[3].Codes = {0, 55, 43, 106}; // balanced
    const fs::path file = folder / "held.txt";
    ASSERT_TRUE(WriteSettingsFile(tables, file));

    // A held modifier is only a warning: check still exits 0.
    const auto run = runCli({"check", file.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              file.string()
                  + ":11: warning: key 2: Ctrl(L) in code slot 1 has no ctrl break after it: the "
                    "keyboard would leave Ctrl held after playing the string\n");
    // The summary on standard output counts the warning as well as the keys and key-lock
    // positions.
    EXPECT_EQ(run.out, file.string() + ": ok, 78 keys and 6 key-lock positions, 1 warning\n");

    // It goes out as meant, so program does not refuse it.
    const auto program = runCli({"program", file.string(), "--fast"});
    // Unlike the empty-entry warnings, this one is not about wrong bytes, so program goes ahead
    // without --force.
    EXPECT_EQ(program.status, 0) << program.err;
}

} // namespace
} // namespace vextrel
