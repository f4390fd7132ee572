/*
 * Checks the text form of trace lines, and that TraceRecorder::dataBytes keeps only well-formed
 * data-port writes.
 */
#include "link/trace.h"

#include "core/numbers.h"

#include <gtest/gtest.h>

namespace vextrel {
namespace {

TEST(Trace, LinesAreUpperCaseTwoDigitHexadecimal)
{
    EXPECT_EQ(traceIn(0x21, 0xB8), "in 21 B8");
    EXPECT_EQ(traceOut(0x21, 0xBA), "out 21 BA");
    EXPECT_EQ(traceOut(0x60, 0x0A), "out 60 0A");
    EXPECT_EQ(traceWait(100), "wait 100");
    EXPECT_EQ(upperHex(0xF4), "F4");
}

TEST(Trace, OnlyDataPortLinesGiveBytes)
{
    TraceRecorder trace;
    // Only "out 60 EA" and "out 60 1A" qualify; lower case, one or three digits, G1 and port 61
    // are all skipped.
    trace.lines = {"in 21 B8",  "out 21 BA", "out 60 EA",  "wait 100",  "out 60 1A",
                   "out 60 ea", "out 60 E",  "out 60 EAB", "out 60 G1", "out 61 EA"};
    EXPECT_EQ(trace.dataBytes(), (std::vector<std::uint8_t> {0xEA, 0x1A}));
}

} // namespace
} // namespace vextrel
