/*
 * Checks the functions that turn key table entries into command bytes, their confirmation texts
 * and the pacing of programming every position, against fixed worked examples from
 * test::exampleTables(). Each check compares whole byte vectors or strings, so a reordered or
 * missing byte fails. Out-of-range table indices must produce zero bytes or empty text rather than
 * fail.
 */
#include "link/commandbytes.h"

#include "linktestutil.h"

#include <gtest/gtest.h>

namespace vextrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(LockNumberByte, DecimalDigitsReadAsHex)
{
    for (int lock = 1; lock <= 6; ++lock)
        EXPECT_EQ(lockNumberByte(lock), lock);
    // The decimal digits of the lock number are placed as hex digits, so lock 10 becomes byte
    // 0x10, and a negative lock gives 0x00.
    EXPECT_EQ(lockNumberByte(10), 0x10);
    EXPECT_EQ(lockNumberByte(99), 0x99);
    EXPECT_EQ(lockNumberByte(-3), 0x00);
}

TEST(CommandBytes, WorkedExamples)
{
    const KeyTables tables = test::exampleTables();
    // Key index 27 maps through the example tables to matrix byte 0x1A, and code 43 with attribute
    // 2 maps to 0x1C 0x02.
    EXPECT_EQ(singleKeyBytes(tables, 27, 43, 2), (Bytes {0xEA, 0x1A, 0xE9, 0x1C, 0x02}));
    EXPECT_EQ(keyLockBytes(tables, 6, 43, 2), (Bytes {0xEB, 0x06, 0x1C, 0x02}));
    std::array<std::int16_t, 17> codes {};
    codes[1] = 55;
    codes[2] = 43;
    codes[3] = 106;
    // The key entry carries code 0x00 and string number 0x01. The string is then sent under
    // address 0x01 as a code list of 0x12 0x1C 0x99, closed by 0x00. The list ends at codes[4],
    // the first code left at zero.
    EXPECT_EQ(stringKeyBytes(tables, 1, codes),
              (Bytes {0xEA, 0x18, 0xE9, 0x00, 0x01, 0xEA, 0x01, 0xE8, 0x12, 0x1C, 0x99, 0x00}));
    // A delay goes out as a code list at address 0x81, so a delay of 1 is sent as the byte 0x01
    // followed by the 0x00 terminator.
    EXPECT_EQ(keyDelayBytes(1), (Bytes {0xEA, 0x81, 0xE8, 0x01, 0x00}));
}

TEST(CommandBytes, IndicesOutsideTheirTablesSendZero)
{
    const KeyTables tables = test::exampleTables();
    EXPECT_EQ(singleKeyBytes(tables, 27, 999, -5), (Bytes {0xEA, 0x1A, 0xE9, 0x00, 0x00}));
    EXPECT_EQ(singleKeyBytes(tables, 300, 43, 2), (Bytes {0xEA, 0x00, 0xE9, 0x1C, 0x02}));
    // The lock number still passes through lockNumberByte; only the code and attribute lookups
    // fall outside their tables.
    EXPECT_EQ(keyLockBytes(tables, 1, 201, 31), (Bytes {0xEB, 0x01, 0x00, 0x00}));
    std::array<std::int16_t, 17> codes {};
    codes[1] = 32767;
    // An out-of-table code still takes its place in the list as 0x00, followed by the list
    // terminator.
    EXPECT_EQ(stringKeyBytes(tables, 1, codes),
              (Bytes {0xEA, 0x18, 0xE9, 0x00, 0x01, 0xEA, 0x01, 0xE8, 0x00, 0x00}));
}

TEST(ConfirmationText, ShowsTheTableTextsAsStored)
{
    const KeyTables tables = test::exampleTables();
    EXPECT_EQ(keyLockMessage(tables, 3, 43, 2), "Set Key Lock Define OK\r\r[3=1C02]");
    EXPECT_EQ(singleKeyMessage(tables, 27, 43, 0), "Set Single Key  OK\r\r[1a=1C00]");
    // Entries outside the tables show as empty text.
    EXPECT_EQ(singleKeyMessage(tables, 27, -1, 99), "Set Single Key  OK\r\r[1a=]");
}

TEST(ProgramAllPlan, AddsThePositionWaitsAndOneHundredPerByte)
{
    KeyTables tables = test::exampleTables();
    // KeyTable is indexed from 1, so entry 5 is plan position 4.
    tables.KeyTable[5].IsString = true;
    tables.KeyTable[5].Codes[1] = 43;
    tables.KeyTable[5].Codes[2] = 43;
    const auto plan = programAllPlanMs(tables);
    ASSERT_EQ(plan.size(), 84u);
    EXPECT_EQ(plan[0], 360 + 5 * 100); // single key: 5 bytes before 0xF4
    // The two-code string needs 11 bytes: EA, addr, E9, 00, num, EA, num, E8, c1, c2, 00.
    EXPECT_EQ(plan[4], 360 + 11 * 100); // string of two codes
    EXPECT_EQ(plan[83], 360 + 4 * 100); // key-lock position
    // There are 77 single keys, 1 string and 6 locks, making 84 positions. The total is 84 × 360 +
    // 420 × 100 = 72240 ms.
    EXPECT_EQ(programAllWaitMs(tables), 84 * 360 + (77 * 5 + 11 + 6 * 4) * 100);
}

} // namespace
} // namespace vextrel
