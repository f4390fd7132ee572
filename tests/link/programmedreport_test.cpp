/*
 * Checks describeProgrammedKeyboard, which turns what an emulated keyboard has received into one
 * text line per key position, lock position and key delay. It adds lines for writes that match no
 * position, and warnings for a byte stream left unfinished or malformed.
 */
#include "link/programmedreport.h"

#include "core/programallscope.h"

#include "linktestutil.h"
#include "testsupport/files.h"

#include <gtest/gtest.h>

namespace vextrel {
namespace {

TEST(ProgrammedReport, NamesWhatEachPositionHolds)
{
    test::LinkHarness h;
    KeyTables tables = test::exampleTables();
    const ProgramAllScope run(tables); // no confirmations
    ASSERT_TRUE(h.link.ProgramSingleKey(tables, 27, 43, 2));
    std::array<std::int16_t, 17> codes {};
    codes[1] = 55;
    codes[2] = 106;
    ASSERT_TRUE(h.link.ProgramStringKey(tables, 1, codes));
    ASSERT_TRUE(h.link.ProgramStringKey(tables, 78, {}));
    ASSERT_TRUE(h.link.ProgramKeyLock(tables, 3, 43, 0));
    ASSERT_TRUE(h.link.sendKeyDelay(90));
    ASSERT_TRUE(h.link.CommandFrame(std::vector<std::uint8_t> {0xEA, 0x7F, 0xE9, 0x44, 0x00}));
    ASSERT_TRUE(h.link.ProgramKeyLock(tables, 12, 43, 0));

    const auto lines = test::splitLines(describeProgrammedKeyboard(h.keyboard, tables));
    // 78 keys, 6 locks, the key delay, then one line each for the raw matrix 7F frame and lock
    // byte 12, which match no position.
    ASSERT_EQ(lines.size(), 78u + 6u + 1u + 2u);
    EXPECT_EQ(lines[0], "key  1 [18] string 12 99 (Shift(L) F10)");
    EXPECT_EQ(lines[1], "key  2 [00] not programmed"); // no matrix entry: the byte 00
    EXPECT_EQ(lines[26], "key 27 [1A] single 1C 02 (a, Shift State)");
    EXPECT_EQ(lines[77], "key 78 [7D] string (no codes)");
    EXPECT_EQ(lines[78], "lock 1 not programmed");
    EXPECT_EQ(lines[80], "lock 3 single 1C 00 (a, Normal State)");
    EXPECT_EQ(lines[84], "key delay 90");
    EXPECT_EQ(lines[85], "matrix 7F (no key position) single 44 00 (?, Normal State)");
    EXPECT_EQ(lines[86], "lock byte 12 (no key-lock position) single 1C 00");
}

TEST(ProgrammedReport, WarnsAboutAnUnfinishedOrMalformedStream)
{
    EmulatedKeyboard keyboard;
    ASSERT_TRUE(keyboard.InitializeWinIo());
    // Masking by hand and writing bytes without a closing F4 leaves the stream open: 33 comes
    // before any command, and EA 1A stops partway through a command.
    keyboard.SetPortVal(0x21, 0xBA);
    for (const std::uint8_t byte : {0x33, 0xEA, 0x1A})
        keyboard.SetPortVal(0x60, byte);
    const std::string report = describeProgrammedKeyboard(keyboard, test::exampleTables());
    EXPECT_NE(report.find("warning: the keyboard was left with scanning disabled\n"),
              std::string::npos);
    EXPECT_NE(report.find("warning: byte 33 outside any command, ignored\n"), std::string::npos);
}

} // namespace
} // namespace vextrel
