// The end of the process during a command: the frame under way is completed
// with its pacing, then 0xF4, the mask and the hand-back of port access.
#include "link/cancellation.h"
#include "link/commandbytes.h"
#include "linktestutil.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

namespace vextrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes SingleKey = {0xEA, 0x18, 0xE9, 0x1C, 0x00};

struct Finishing
{
    std::vector<int> waits; // what finishFrameUnderWay waited, in order
};

// A harness whose finishing waits are recorded instead of slept.
void recordFinishing(test::LinkHarness &h, Finishing &finishing)
{
    h.link.setFinishingWait([&finishing](int ms) { finishing.waits.push_back(ms); });
}

TEST(ExitCompletion, TheFrameUnderWayGoesOutWholeFromAnyWait)
{
    for (std::size_t w = 0; w < SingleKey.size(); ++w) {
        SCOPED_TRACE("ended during wait " + std::to_string(w));
        test::LinkHarness h;
        Finishing finishing;
        recordFinishing(h, finishing);
        std::size_t waits = 0;
        std::size_t linesAtEnd = 0;
        h.onWait = [&](int) {
            if (waits++ == w) {
                h.link.finishFrameUnderWay();
                linesAtEnd = h.trace.lines.size();
            }
        };
        EXPECT_TRUE(h.link.CommandFrame(SingleKey));
        // Exactly the frame: every byte once, each with its wait, the 0xF4
        // and the mask; nothing after the completion.
        EXPECT_EQ(h.trace.lines, test::frameTrace(0xB8, SingleKey));
        EXPECT_EQ(linesAtEnd, h.trace.lines.size());
        // The rest of the wait in progress, then 100 ms per byte left.
        ASSERT_EQ(finishing.waits.size(), SingleKey.size() - w);
        EXPECT_GT(finishing.waits[0], 0);
        EXPECT_LE(finishing.waits[0], ByteDelayMs);
        for (std::size_t k = 1; k < finishing.waits.size(); ++k)
            EXPECT_EQ(finishing.waits[k], ByteDelayMs);
        EXPECT_FALSE(h.keyboard.accessOpen());
        EXPECT_EQ(h.keyboard.maskRegister(), 0xB8);
        EXPECT_TRUE(h.keyboard.scanningEnabled());
        EXPECT_FALSE(h.keyboard.commandPending());
        EXPECT_TRUE(h.keyboard.protocolErrors().empty());
        // Called again, or between frames, it does nothing.
        h.link.finishFrameUnderWay();
        EXPECT_EQ(h.trace.lines, test::frameTrace(0xB8, SingleKey));
    }
}

TEST(ExitCompletion, ASecondStopRequestStillCutsTheRestShort)
{
    test::LinkHarness h;
    Finishing finishing;
    recordFinishing(h, finishing);
    Cancellation cancel;
    h.link.setCancellation(&cancel);
    std::size_t waits = 0;
    h.onWait = [&](int) {
        if (waits++ == 1) {
            cancel.request();
            cancel.request();
            h.link.finishFrameUnderWay();
        }
    };
    EXPECT_FALSE(h.link.CommandFrame(SingleKey));
    // Two bytes, then 0xF4 and the mask, as a frame stopped at once.
    EXPECT_EQ(h.trace.lines,
              test::frameTrace(0xB8, Bytes(SingleKey.begin(), SingleKey.begin() + 2)));
    EXPECT_FALSE(h.keyboard.accessOpen());
    EXPECT_EQ(h.keyboard.maskRegister(), 0xB8);
}

TEST(ExitCompletion, BetweenThePositionsOfARunThereIsNothingToComplete)
{
    test::LinkHarness h;
    Finishing finishing;
    recordFinishing(h, finishing);
    KeyTables tables = test::exampleTables();
    std::size_t lines = 0;
    h.onWait = [&](int ms) {
        // The first wait of the run, before key 1: no frame is open.
        if (ms == PositionDelayMs && lines == 0) {
            h.link.finishFrameUnderWay();
            lines = h.trace.lines.size() + 1;
        }
    };
    EXPECT_TRUE(h.link.programAllPositions(tables, {}));
    EXPECT_EQ(lines, 2u); // only the "wait 180" had been written
    EXPECT_TRUE(finishing.waits.empty());
}

// The process really ends inside a wait, through exit(): the trace the
// child wrote to a file ends on the whole frame.
TEST(ExitCompletionDeathTest, ExitInsideAWaitCompletesTheFrameFirst)
{
    // Forked, so that the child writes where this test reads.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const std::size_t w : {std::size_t(0), std::size_t(2)}) {
        SCOPED_TRACE("exit during wait " + std::to_string(w));
        test::TempDir folder;
        const auto file = folder / "trace.txt";
        EXPECT_EXIT(
            {
                EmulatedKeyboard keyboard;
                KeyboardLink link(keyboard);
                FileTraceSink trace;
                if (!trace.open(file.string(), stdout))
                    std::_Exit(3);
                link.setTrace(&trace);
                link.setFinishingWait([](int) {});
                std::size_t waits = 0;
                link.setWaitStrategy([&](int) {
                    if (waits++ == w)
                        std::exit(7);
                });
                finishSequencesOnExit();
                static_cast<void>(link.CommandFrame(SingleKey));
                std::_Exit(4);
            },
            ::testing::ExitedWithCode(7), "");
        EXPECT_EQ(test::splitLines(test::readAll(file)), test::frameTrace(0xB8, SingleKey));
    }
}

} // namespace
} // namespace vextrel
