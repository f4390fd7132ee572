/*
 * Checks the caption text that a key grid button, a key-lock button and the key-lock editor each
 * build from one KeyDef. Every case copies the shipped tables, writes one definition into a fixed
 * key and lock position, and compares the returned strings exactly. The expected values show the
 * rules: the shift state gives the upper-case name, an ampersand comes back doubled, and a string
 * key shows "String" only on the grid. A grid caption breaks its line with a carriage return
 * before the bracketed part, while a lock button never does, and indices outside the table give an
 * empty caption.
 */
#include "core/captions.h"

#include "testutil.h"

#include <gtest/gtest.h>

namespace vextrel {
namespace {

// One row of the button table: the code and attribute indices and the string flag written into
// both tables, and the caption each kind of button must show for them.
struct CaptionCase
{
    // Also the gtest instance name, through the generator lambda of INSTANTIATE_TEST_SUITE_P, so
    // it may hold only letters, digits and underscores.
    const char *name;
    int code;
    int attr;
    bool isString;
    const char *key; // grid button
    const char *lock; // key-lock button
};

// Test names show the case, not its bytes.
void PrintTo(const CaptionCase &c, std::ostream *out)
{
    *out << c.name;
}

class ButtonCaptions : public ::testing::TestWithParam<CaptionCase>
{
};

TEST_P(ButtonCaptions, FollowTheCaptionRule)
{
    const CaptionCase &c = GetParam();
    // A local copy, so the changes below stay out of the shipped tables that other tests load.
    KeyTables tables = test::loadShippedTables()->tables;
    KeyDef def;
    // The casts keep -3 and 500 as they are, since both fit in 16 bits, so the out-of-range cases
    // reach the caption functions unchanged.
    def.CodeIndex = static_cast<std::int16_t>(c.code);
    def.AttrIndex = static_cast<std::int16_t>(c.attr);
    def.IsString = c.isString;
    // The same definition goes into both tables, so any difference between the two expected
    // captions comes from the kind of button alone.
    tables.KeyTable[27] = def;
    tables.LockTable[3] = def;
    EXPECT_EQ(keyButtonCaption(tables, 27), c.key);
    EXPECT_EQ(lockButtonCaption(tables, 3), c.lock);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, ButtonCaptions,
    ::testing::Values(
        CaptionCase {"PlainName", 43, 0, false, "a", "a"},
        CaptionCase {"ShiftState", 43, 2, false, "A", "A"},
        CaptionCase {"ShiftedSevenIsAnEscapedAmpersand", 22, 2, false, "&&", "&&"},
        CaptionCase {"UnshiftedSeven", 22, 0, false, "7", "7"},
        CaptionCase {"ShiftedApostrophe", 53, 2, false, "\"", "\""},
        CaptionCase {"ShiftedBackslash", 67, 2, false, "|", "|"},
        CaptionCase {"KeysSplitLocksDoNot", 81, 0, false, "1\r(End)", "1(End)"},
        CaptionCase {"EnterPadSplitsAfterEnter", 88, 8, false, "Enter\r(pad)", "Enter(pad)"},
        CaptionCase {"ModifierName", 55, 0, false, "Shift(L)", "Shift(L)"},
        CaptionCase {"ShiftStateOutsideTheKeyRows", 55, 2, false, "Shift(L)", "Shift(L)"},
        CaptionCase {"KeypadSix", 79, 0, false, "6\r(Right)", "6(Right)"},
        CaptionCase {"StringShowsString", 43, 0, true, "String", "a"},
        CaptionCase {"EmptyNameStaysEmptyWhenShifted", 124, 2, false, "", ""},
        CaptionCase {"IndexAboveTheTable", 500, 0, false, "", ""},
        CaptionCase {"NegativeIndex", -3, 0, false, "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// A name longer than the break allows: "(0123456789ab" is the bracket plus twelve characters,
// thirteen in all, and the rest of the name is dropped.
TEST(ButtonCaptions, SplitKeepsAtMostThirteenCharactersAfterTheBreak)
{
    KeyTables tables = test::loadShippedTables()->tables;
    // Index 150 is written into MakeCodeTable directly, so the caption is built from this made-up
    // name rather than a shipped one.
    tables.MakeCodeTable[150] = "x(0123456789abcdef";
    tables.KeyTable[1].CodeIndex = 150;
    EXPECT_EQ(keyButtonCaption(tables, 1), "x\r(0123456789ab");
}

// One row for the lock editor: the definition written into lock position 4 and the exact caption
// expected for it.
struct LockEditorCase
{
    int code;
    int attr;
    bool isString;
    const char *caption;
};

// Readable, stable test names: code, attribute, string flag.
void PrintTo(const LockEditorCase &c, std::ostream *out)
{
    *out << "code " << c.code << " attr " << c.attr << (c.isString ? " string" : "");
}

class LockEditorCaptions : public ::testing::TestWithParam<LockEditorCase>
{
};

// Enter(pad) is split, but 1(End) and 6(Right) keep one line here, unlike on the key grid, so the
// editor follows its own break rule.
TEST_P(LockEditorCaptions, SplitOnlyAfterTheFifthCharacter)
{
    const LockEditorCase &c = GetParam();
    KeyTables tables = test::loadShippedTables()->tables;
    KeyDef def;
    def.CodeIndex = static_cast<std::int16_t>(c.code);
    def.AttrIndex = static_cast<std::int16_t>(c.attr);
    def.IsString = c.isString;
    tables.LockTable[4] = def;
    EXPECT_EQ(lockEditorCaption(tables, 4), c.caption);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, LockEditorCaptions,
    ::testing::Values(LockEditorCase {88, 8, false, "Enter\r(pad)"},
                      LockEditorCase {81, 0, false, "1(End)"}, // "(" in second place: one line
                      LockEditorCase {79, 0, false, "6(Right)"},
                      LockEditorCase {43, 0, true, "String"}, // a string shows "String"
                      LockEditorCase {43, 2, false, "A"}, LockEditorCase {22, 2, false, "&&"},
                      LockEditorCase {53, 2, false, "\""},
                      LockEditorCase {55, 0, false, "Shift(L)"},
                      LockEditorCase {500, 0, false, ""}, // outside the table: empty
                      LockEditorCase {-1, 2, false, ""}));

// Every lock entry gets a valid code, so the empty captions for positions 0 and 7 can only come
// from the position check; position 6 still shows "a".
TEST(LockEditorCaptions, PositionsOutsideTheLockAreEmpty)
{
    KeyTables tables = test::loadShippedTables()->tables;
    for (KeyDef &def : tables.LockTable)
        def.CodeIndex = 43;
    EXPECT_EQ(lockEditorCaption(tables, 0), "");
    EXPECT_EQ(lockEditorCaption(tables, 7), "");
    EXPECT_EQ(lockEditorCaption(tables, 6), "a");
}

TEST(LockEditorCaptions, SplitKeepsAtMostThirteenCharactersAfterTheBreak)
{
    KeyTables tables = test::loadShippedTables()->tables;
    // With "Enter" before the bracket the editor does break, and it keeps the same thirteen
    // characters after the break as the grid caption does.
    tables.MakeCodeTable[150] = "Enter(0123456789abcdef";
    tables.LockTable[1].CodeIndex = 150;
    EXPECT_EQ(lockEditorCaption(tables, 1), "Enter\r(0123456789ab");
}

} // namespace
} // namespace vextrel
