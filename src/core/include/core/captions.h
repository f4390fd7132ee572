#pragma once

#include "core/tables.h"

#include <array>
#include <string>

namespace vextrel {

// The built-in on-screen key captions, indices 0..123.
const std::array<const char *, CaptionCount> &builtinKeyCaptions();

// Caption of grid button n (1..78): the code name, "String" for a string key,
// the shifted character in the shift state, "&&" for a lone "&", and a
// carriage return (character 13) where the name splits on two lines.
std::string keyButtonCaption(const KeyTables &tables, int n);

// Caption of key-lock button i (1..6): the code name, shifted in the shift
// state, "&&" for a lone "&"; never split, never "String".
std::string lockButtonCaption(const KeyTables &tables, int i);

// Caption of key-lock button i (1..6) as the key lock editor leaves it when it
// closes: "String" for a string, else the code name, shifted in the shift
// state, "&&" for a lone "&"; a name whose first "r(" starts at the fifth
// character goes on two lines ("Enter(pad)"), one with "(" in second place
// ("1(End)") stays on one. The key editors leave keyButtonCaption on the keys.
std::string lockEditorCaption(const KeyTables &tables, int i);

// name shown in the shift state: the ShiftedChars character at the place where
// name first occurs in UnshiftedChars; name itself when it does not occur.
std::string shiftedName(const KeyTables &tables, const std::string &name);

// A caption as a button label shows it: "&&" is one ampersand, a lone "&"
// marks a mnemonic and is not shown. The key tester matches what it names
// against the captions as shown.
std::string labelShown(const std::string &text);

} // namespace vextrel
