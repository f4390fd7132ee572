/*
 * Checks the search for modifier keys that a string key's codes press but never release, and the
 * warnings built from what it finds. heldModifiers walks code slots 1 to 16 and reports each
 * modifier whose make has no matching break later on, naming the modifier and the slot of that
 * make. The cases show one shift break and one ctrl break release either side, that each alt break
 * releases its own side only, and that the Alt(R) key's code counts as left Alt.
 * checkHeldModifiers turns the findings for string keys into warnings that carry the settings-file
 * line of the key's codes.
 */
#include "core/modifiers.h"
#include "core/settingsfile.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace vextrel {
namespace {

const KeyTables &shipped()
{
    // A function-local static, so the shipped tables are loaded once for every test in this file;
    // tests that change tables work on a copy.
    static const KeyTables tables = test::loadShippedTables()->tables;
    return tables;
}

// Code indices of the shipped tables.
constexpr std::int16_t ShiftL = 55, ShiftR = 66, CtrlL = 68, AltL = 69, AltRKey = 86, CtrlR = 87;
// There is one break for both shift keys and one for both ctrl keys, but separate make and break
// codes for each alt side.
constexpr std::int16_t ShiftBreak = 106, CtrlBreak = 107, AltLBreak = 108, AltRMake = 109,
                       AltRBreak = 110;
constexpr std::int16_t A = 43, B = 60; // "a", "b"

// Builds the 17-entry slot array of a string key: entry 0 is unused, the given codes fill slots
// from 1 in order, and every other entry is -1, the empty slot.
std::array<std::int16_t, 17> codes(std::initializer_list<std::int16_t> slots)
{
    std::array<std::int16_t, 17> result {};
    result.fill(-1);
    int slot = 1;
    for (const std::int16_t code : slots)
        result[static_cast<std::size_t>(slot++)] = code;
    return result;
}

// One row: a description for the failure message, the slot array, and the expected findings.
struct HeldCase
{
    const char *what;
    std::array<std::int16_t, 17> codes;
    // modifier and slot of each finding, in order
    std::vector<std::pair<std::string, int>> held;
};

class HeldModifiersTest : public ::testing::TestWithParam<HeldCase>
{
};

TEST_P(HeldModifiersTest, FindsEachMakeWithNoBreakAfterIt)
{
    const HeldCase &c = GetParam();
    std::vector<std::pair<std::string, int>> found;
    // Only the modifier name and the slot are compared; the other fields are checked in the test
    // below.
    for (const HeldModifier &held : heldModifiers(shipped(), c.codes))
        found.emplace_back(held.modifier, held.slot);
    EXPECT_EQ(found, c.held) << c.what;
}

// Findings come in the order Shift, Ctrl, Alt whatever their slots; for example, Alt right in slot
// 1, Ctrl right in slot 2 and left Shift in slot 3 give Shift 3, Ctrl 2, Alt (right) 1. A make
// that is released later is never reported, even if a second make follows the break.
INSTANTIATE_TEST_SUITE_P(
    Strings, HeldModifiersTest,
    ::testing::Values(
        HeldCase {"no codes", codes({}), {}}, HeldCase {"no modifier", codes({A, B}), {}},
        HeldCase {"shift made and broken", codes({ShiftL, A, ShiftBreak, B}), {}},
        HeldCase {"every modifier made and broken",
                  codes({CtrlL, AltL, AltRMake, A, AltRBreak, AltLBreak, CtrlBreak}),
                  {}},
        HeldCase {
            "right shift is broken by the one shift break", codes({ShiftR, A, ShiftBreak}), {}},
        HeldCase {"right ctrl is broken by the one ctrl break", codes({CtrlR, A, CtrlBreak}), {}},
        HeldCase {"shift made, never broken", codes({ShiftL, A}), {{"Shift", 1}}},
        HeldCase {"a make as the last code", codes({A, CtrlL}), {{"Ctrl", 2}}},
        HeldCase {"a break without a make holds nothing", codes({A, ShiftBreak, CtrlBreak}), {}},
        HeldCase {
            "the break comes before the make", codes({ShiftBreak, ShiftL, A}), {{"Shift", 2}}},
        HeldCase {
            "left alt broken as the right one", codes({AltL, A, AltRBreak}), {{"Alt (left)", 1}}},
        HeldCase {"right alt broken as the left one",
                  codes({AltRMake, A, AltLBreak}),
                  {{"Alt (right)", 1}}},
        // "Alt(R)" of the code table goes out as 11, left Alt's make.
        HeldCase {"the key Alt(R) is left Alt's byte",
                  codes({AltRKey, A, AltRBreak}),
                  {{"Alt (left)", 1}}},
        HeldCase {"the key Alt(R) released as left Alt", codes({AltRKey, A, AltLBreak}), {}},
        HeldCase {"nested, the inner one broken",
                  codes({CtrlL, ShiftL, A, ShiftBreak, B}),
                  {{"Ctrl", 1}}},
        HeldCase {"nested, both broken", codes({CtrlL, ShiftL, A, ShiftBreak, CtrlBreak}), {}},
        HeldCase {
            "made twice, one break after both", codes({ShiftL, A, ShiftR, B, ShiftBreak}), {}},
        HeldCase {"made again after its break",
                  codes({ShiftL, A, ShiftBreak, ShiftR, B}),
                  {{"Shift", 4}}},
        HeldCase {"held twice over, the first unbroken make is named",
                  codes({ShiftL, A, ShiftBreak, ShiftL, ShiftR, B}),
                  {{"Shift", 4}}},
        HeldCase {"several held, in the order Shift, Ctrl, Alt",
                  codes({AltRMake, CtrlR, ShiftL, A}),
                  {{"Shift", 3}, {"Ctrl", 2}, {"Alt (right)", 1}}},
        HeldCase {"empty slots between are passed over",
                  {0, ShiftL, -1, 0, A, -1, ShiftBreak, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
                  {}},
        HeldCase {"the 16th slot counts",
                  {0, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, AltL},
                  {{"Alt (left)", 16}}},
        HeldCase {
            "an index outside the table is no modifier", codes({ShiftL, 9999, ShiftBreak}), {}}));

TEST(HeldModifiers, NameTheMakeAndTheBreakThatWouldReleaseIt)
{
    const auto held = heldModifiers(shipped(), codes({A, CtrlR, B}));
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].codeIndex, CtrlR);
    EXPECT_EQ(held[0].makeName, "Ctrl(R)");
    // The names come from the shipped tables as they stand, including the two blanks in "ctrl
    // break".
    EXPECT_EQ(held[0].breakName, "ctrl  break");
    EXPECT_EQ(heldModifierMessage(held[0]),
              "Ctrl(R) in code slot 2 has no ctrl break after it: the keyboard would leave Ctrl "
              "held after playing the string");
}

// Each key record has six lines and the codes are its fifth, so key 2's codes are on line (2 - 1)
// * 6 + 5 = 11. Key 3 is not a string key, so its slots are not played and give no warning.
TEST(CheckHeldModifiers, WarnOnTheLineOfAStringKeysCodesOnly)
{
    KeyTables tables = shipped();
    // Key 2, a string that leaves Alt (right) held: its codes are line 11.
    tables.KeyTable[2].IsString = true;
    tables.KeyTable[2].Codes = codes({AltRMake, A});
    // Key 3 holds the same codes in its slots but is a single key: nothing.
    tables.KeyTable[3].IsString = false;
    tables.KeyTable[3].Codes = codes({ShiftL});
    const auto warnings = checkHeldModifiers(tables);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].line, 11);
    EXPECT_EQ(warnings[0].message,
              "key 2: alt make (right) in code slot 1 has no alt break (right) after it: the "
              "keyboard would leave Alt (right) held after playing the string");
    // And none of them is one of the warnings that keep a file from going out.
    EXPECT_TRUE(checkIndices(tables).empty());
}

// The shipped tables leave no modifier held, so any warning here comes from the check and not the
// data.
TEST(CheckHeldModifiers, NoneForTheShippedDefaults)
{
    EXPECT_TRUE(checkHeldModifiers(shipped()).empty());
}

} // namespace
} // namespace vextrel
