#pragma once

#include "core/tables.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vextrel {

// A modifier the keyboard would leave held after playing a string: a make
// of Shift, Ctrl, Alt (left) or Alt (right) with no break of the same
// modifier in a later slot. The keyboard plays the codes' bytes, so makes
// and breaks are told apart by the byte each code goes out as:
//
//   Shift        makes 12 (Shift(L)), 59 (Shift(R))   break 99 ("shift break")
//   Ctrl         make  14 (Ctrl(L), Ctrl(R))          break 9A ("ctrl  break")
//   Alt (left)   make  11 (Alt(L))                    break 9B ("alt   break (left)")
//   Alt (right)  make  A0 ("alt   make  (right)")     break A1 ("alt   break (right)")
//
// One break releases every make of its modifier before it, so a repeated
// make needs one break after the last; a break with no make before it
// holds nothing.
struct HeldModifier
{
    std::string modifier; // "Shift", "Ctrl", "Alt (left)", "Alt (right)"
    int slot = 0; // the first make (1..16) that no break follows
    std::int16_t codeIndex = 0; // the code in that slot
    std::string makeName; // MakeCodeTable's name of that code
    std::string breakName; // MakeCodeTable's name of the break that would release it
};

// The modifiers a string with these codes (slots 1..16; slots of 0 or less
// hold no code) leaves held, in the order Shift, Ctrl, Alt (left), Alt
// (right); empty when every make is released. For one definition, so that an
// editor can warn before it stores one as well as check does for a file.
std::vector<HeldModifier> heldModifiers(const KeyTables &tables,
                                        const std::array<std::int16_t, 17> &codes);

// "Shift(L) in code slot 1 has no shift break after it: the keyboard would
// leave Shift held after playing the string".
std::string heldModifierMessage(const HeldModifier &held);

} // namespace vextrel
