#pragma once

#include "core/tables.h"
#include "link/emulatedkeyboard.h"

#include <string>

namespace vextrel {

// What the emulated keyboard holds, position by position and with the names
// of the code tables, so a settings file can be checked without hardware:
//
//   key  1 [18] string 12 1C 99 (Shift(L) a shift break)
//   key 27 [1A] single 1C 00 (a, Normal State)
//   key 28 [22] not programmed
//   lock 3 single 1C 02 (a, Shift State)
//   key delay 90
//
// Entries held under matrix bytes or lock numbers that no position uses are
// listed at the end, then anything the emulator found wrong in the stream.
// Bytes are named by the first table entry that gives them.
std::string describeProgrammedKeyboard(const EmulatedKeyboard &keyboard, const KeyTables &tables);

} // namespace vextrel
