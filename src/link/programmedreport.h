#pragma once

#include "core/tables.h"
#include "link/emulatedkeyboard.h"

#include <string>

namespace vextrel {

// What the emulated keyboard holds, position by position and with the names
// of the code tables, so a settings file can be checked without hardware:
//
//   key  1 [18] string 12 1C 99 (Shift(L) a F10)
//   key 27 [1A] single 1C 00 (a, Normal State)
//   key 28 [22] not programmed
//   lock 3 single 1C 02 (a, Shift State)
//   key delay 90
//
// Bytes are named by the first table entry that gives them. Entries held
// under matrix bytes that no key position uses are listed at the end.
std::string describeProgrammedKeyboard(const EmulatedKeyboard &keyboard, const KeyTables &tables);

} // namespace vextrel
