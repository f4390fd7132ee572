// A run over some positions only (program --since): which positions differ,
// and that the run sends exactly those, framed as the whole run frames them.
#include "link/cancellation.h"
#include "link/commandbytes.h"
#include "link/keyboardlink.h"

#include "core/programallscope.h"
#include "linktestutil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vextrel {
namespace {

using test::LinkHarness;
using test::uniformRunTables;
using Lines = std::vector<std::string>;

// Steps 1 to RunPositions: every position of a run.
std::vector<int> allRunSteps()
{
    std::vector<int> all;
    for (int step = 1; step <= RunPositions; ++step)
        all.push_back(step);
    return all;
}

// The trace lines of the whole run of tables that belong to the given steps.
Lines wholeRunLinesOf(KeyTables tables, const std::vector<int> &steps)
{
    LinkHarness h;
    EXPECT_TRUE(h.link.programAllPositions(tables, {}));
    // Each position is "wait 180", its frame, "wait 180".
    Lines picked;
    std::size_t at = 0;
    for (int step = 1; step <= RunPositions; ++step) {
        const std::size_t length = 2 + test::frameTrace(0xB8, runStepBytes(tables, step)).size();
        if (std::find(steps.begin(), steps.end(), step) != steps.end())
            picked.insert(picked.end(), h.trace.lines.begin() + static_cast<long>(at),
                          h.trace.lines.begin() + static_cast<long>(at + length));
        at += length;
    }
    EXPECT_EQ(at, h.trace.lines.size());
    return picked;
}

TEST(DifferingRunSteps, OnlyTheBytesCount)
{
    const KeyTables before = uniformRunTables();
    KeyTables after = before;
    EXPECT_TRUE(differingRunSteps(before, after).empty());
    // Neither the free text, nor the slots a single key does not send, nor
    // the code index a string does not send, nor the key number.
    after.KeyTable[3].Text = "till 3";
    after.KeyTable[4].Codes[1] = 55;
    after.KeyTable[5].KeyNo = 77;
    after.LockTable[2].Text = "drawer";
    after.LockTable[2].Codes[1] = 55;
    EXPECT_TRUE(differingRunSteps(before, after).empty());
    // A string's empty slots are not sent either.
    KeyTables strings = before;
    strings.KeyTable[6].IsString = true;
    strings.KeyTable[6].Codes = {0, 55, 0, 106};
    KeyTables gaps = strings;
    gaps.KeyTable[6].Codes = {0, 55, -1, -1, 106};
    gaps.KeyTable[6].CodeIndex = 12;
    EXPECT_TRUE(differingRunSteps(strings, gaps).empty());

    after.KeyTable[40].AttrIndex = 2; // attribute
    after.KeyTable[78].CodeIndex = 55; // code
    after.LockTable[6].CodeIndex = 43; // a key-lock position
    EXPECT_EQ(differingRunSteps(before, after), (std::vector<int> {40, 78, 84}));
    EXPECT_EQ(runStepsToSend(before, after), (std::vector<int> {40, 78, 84}));
    // A single key that becomes a string with the same first code differs.
    EXPECT_EQ(differingRunSteps(before, strings), (std::vector<int> {6}));
}

TEST(RunStepsToSend, ALaterKeyOnTheSameMatrixByteGoesOutAgain)
{
    // A hand-edited matrix table that gives keys 10 and 20 one byte: in a
    // whole run key 20's entry is the one that stays.
    KeyTables before = uniformRunTables();
    before.MatrixTable[20] = before.MatrixTable[10];
    KeyTables after = before;
    after.KeyTable[10].AttrIndex = 2;
    EXPECT_EQ(differingRunSteps(before, after), (std::vector<int> {10}));
    EXPECT_EQ(runStepsToSend(before, after), (std::vector<int> {10, 20}));
    // Only key 20 changed: it is sent alone and stays.
    KeyTables later = before;
    later.KeyTable[20].AttrIndex = 2;
    EXPECT_EQ(runStepsToSend(before, later), (std::vector<int> {20}));

    // Both ways the keyboard ends up as a whole run of after leaves it.
    for (const KeyTables *target : {&after, &later}) {
        LinkHarness partial;
        KeyTables held = before;
        KeyTables wanted = *target;
        ASSERT_TRUE(partial.link.programAllPositions(held, {}));
        ASSERT_TRUE(partial.link.programPositions(wanted, runStepsToSend(before, wanted), {}));
        LinkHarness whole;
        ASSERT_TRUE(whole.link.programAllPositions(wanted, {}));
        EXPECT_EQ(partial.keyboard.keys(), whole.keyboard.keys());
    }
}

TEST(RunStepsText, NamesRunsOfPositions)
{
    const std::pair<std::vector<int>, const char *> cases[] = {
        {{5}, "key 5"},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "keys 1 to 12"},
        {{3, 40}, "keys 3 and 40"},
        {{3, 7, 40, 41, 42}, "keys 3, 7 and 40 to 42"},
        {{84}, "key-lock position 6"},
        {{80, 81}, "key-lock positions 2 to 3"},
        {{78, 79, 80}, "key 78 and key-lock positions 1 to 2"},
        {{3, 40, 80}, "keys 3 and 40 and key-lock position 2"},
        {{1, 2, 78}, "keys 1, 2 and 78"},
        {{1, 2, 3, 5, 6}, "keys 1 to 3, 5 and 6"},
    };
    for (const auto &[steps, text] : cases)
        EXPECT_EQ(runStepsText(steps), text);
}

struct PartialCase
{
    const char *what;
    std::function<void(KeyTables &)> change;
    std::vector<int> steps;
};

class ProgramPositionsTest : public ::testing::TestWithParam<PartialCase>
{
};

TEST_P(ProgramPositionsTest, SendsExactlyTheChangedPositionsAsTheWholeRunDoes)
{
    const PartialCase &c = GetParam();
    const KeyTables before = uniformRunTables();
    KeyTables after = before;
    c.change(after);
    const std::vector<int> steps = runStepsToSend(before, after);
    ASSERT_EQ(steps, c.steps);

    LinkHarness h;
    KeyTables held = before;
    ASSERT_TRUE(h.link.programAllPositions(held, {}));
    h.trace.lines.clear();
    std::vector<int> progress;
    int waitsWithoutFlag = 0;
    h.onWait = [&](int) {
        waitsWithoutFlag += ProgramAllScope::running(after) ? 0 : 1;
    };
    ASSERT_TRUE(h.link.programPositions(after, steps, [&](int n) { progress.push_back(n); }));

    EXPECT_EQ(h.trace.lines, wholeRunLinesOf(after, steps));
    std::vector<int> counts;
    for (std::size_t n = 1; n <= steps.size(); ++n)
        counts.push_back(static_cast<int>(n));
    EXPECT_EQ(progress, counts);
    EXPECT_EQ(waitsWithoutFlag, 0);
    EXPECT_TRUE(h.confirmations.empty());
    EXPECT_FALSE(ProgramAllScope::running(after));

    // The keyboard now holds what a whole run of after leaves.
    LinkHarness whole;
    ASSERT_TRUE(whole.link.programAllPositions(after, {}));
    EXPECT_EQ(h.keyboard.keys(), whole.keyboard.keys());
    EXPECT_EQ(h.keyboard.locks(), whole.keyboard.locks());
    EXPECT_TRUE(h.keyboard.protocolErrors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ProgramPositionsTest,
    ::testing::Values(
        PartialCase {"nothing", [](KeyTables &) {}, {}},
        PartialCase {"one key", [](KeyTables &t) { t.KeyTable[40].CodeIndex = 55; }, {40}},
        PartialCase {
            "one key-lock position", [](KeyTables &t) { t.LockTable[3].AttrIndex = 2; }, {81}},
        PartialCase {"a key becomes a string",
                     [](KeyTables &t) {
                         t.KeyTable[1].IsString = true;
                         t.KeyTable[1].Codes = {0, 55, 43, 106};
                     },
                     {1}},
        PartialCase {"keys and a lock",
                     [](KeyTables &t) {
                         t.KeyTable[2].AttrIndex = 2;
                         t.KeyTable[78].CodeIndex = 106;
                         t.LockTable[6].CodeIndex = 43;
                     },
                     {2, 78, 84}},
        PartialCase {"everything",
                     [](KeyTables &t) {
                         for (int key = 1; key <= KeyCount; ++key)
                             t.KeyTable[static_cast<std::size_t>(key)].AttrIndex = 2;
                         for (int lock = 1; lock <= LockCount; ++lock)
                             t.LockTable[static_cast<std::size_t>(lock)].CodeIndex = 43;
                     },
                     allRunSteps()}));

TEST(ProgramPositions, EverythingIsTheWholeRunsTrace)
{
    KeyTables tables = uniformRunTables();
    LinkHarness partial;
    ASSERT_TRUE(partial.link.programPositions(tables, allRunSteps(), {}));
    LinkHarness whole;
    ASSERT_TRUE(whole.link.programAllPositions(tables, {}));
    EXPECT_EQ(partial.trace.lines, whole.trace.lines);
    EXPECT_EQ(partial.waitedMs, whole.waitedMs);
}

TEST(ProgramPositions, NoStepsTouchNoPort)
{
    LinkHarness h;
    h.keyboard.setAccessDenied(true, "never asked");
    KeyTables tables = uniformRunTables();
    EXPECT_TRUE(h.link.programPositions(tables, {}, {}));
    EXPECT_TRUE(h.trace.lines.empty());
    EXPECT_FALSE(ProgramAllScope::running(tables));
}

TEST(ProgramPositions, AStopNamesThePositionsOfThisRun)
{
    LinkHarness h;
    Cancellation cancel;
    h.link.setCancellation(&cancel);
    KeyTables tables = uniformRunTables();
    const std::vector<int> steps {3, 40, 41, 80};
    int frames = 0;
    // A stop requested while key 40's frame goes out.
    h.onWait = [&](int ms) {
        if (ms == 100 && ++frames == 6)
            cancel.request();
    };
    const Status status = h.link.programPositions(tables, steps, {});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.message,
              "the run stopped after key 40: keys 3 and 40 were programmed; key 41 and key-lock "
              "position 2 were not. Send them again to finish, or program every position.");
    EXPECT_EQ(h.keyboard.keys().size(), 2u);
}

TEST(ProgramPositions, RefusedAccessSendsNothing)
{
    LinkHarness h;
    h.keyboard.setAccessDenied(true, "run as root");
    KeyTables tables = uniformRunTables();
    const std::vector<int> steps {3};
    const Status status = h.link.programPositions(tables, steps, {});
    EXPECT_FALSE(status);
    EXPECT_NE(status.message.find("nothing was sent to the keyboard: "), std::string::npos);
    EXPECT_TRUE(h.trace.lines.empty());
}

} // namespace
} // namespace vextrel
