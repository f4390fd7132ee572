#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vextrel {

// Reads one key's asynchronous state (KeyStateSource::GetAsyncKeyState).
using ReadKeyState = std::function<std::int16_t(int code)>;

// One row of the special key table: a key that has a fixed text.
struct SpecialKey
{
    int code;
    const char *text;
};

// The 50 rows in the order they are tried.
std::span<const SpecialKey> specialKeyTable();

// The special key search: reads the rows' keys in order and stops at the
// first row whose key is newly pressed or whose code is ScanVk; the keys of
// later rows are not read, so they keep their pressed-since bit for the next
// search. nullptr when no row applies. (When the Num Lock row applies, the
// caller switches Num Lock on in the keyboard state table.)
const SpecialKey *findSpecialKey(const ReadKeyState &read, int ScanVk);

// The text of a key found by the scan, and whether it was named with Shift.
struct ScannedKeyText
{
    std::string text; // empty when the key has none
    bool ShiftUsed = false;
};

// Letters, digits, punctuation and 255 have a text, in the Shift state given
// (the Shift key is down) or not; any other key has none. ShiftUsed is true
// whenever the Shift state is set.
ScannedKeyText scannedKeyText(int ScanVk, bool shiftState);

// The name part of a key text: between "[" and "]", the character after
// "(ASCII)", the last five characters of a keypad text, or the last character.
std::string KeyName(const std::string &KeyText);

// The modifier keys seen down during one tick.
struct ModifierSeen
{
    bool CtrlSeen = false;
    bool ShiftSeen = false;
    bool AltSeen = false;
    bool LCtrlSeen = false;
    bool RCtrlSeen = false;
    bool LShiftSeen = false;
    bool RShiftSeen = false;
    bool LAltSeen = false;
    bool RAltSeen = false;

    bool any() const { return CtrlSeen || ShiftSeen || AltSeen; }
};

// One sample of the nine modifier codes (16, 17, 18, 160..165): each one read
// down sets its flag. Flags are never cleared here.
void sampleModifiers(ModifierSeen &seen, const ReadKeyState &read);

// The text shown for modifiers pressed alone: the last kind seen of Ctrl,
// Shift and Alt, with its side ("[Ctrl(L)]", "[Shift(R)]", "[Alt]"); empty
// when none was seen.
std::string modifierText(const ModifierSeen &seen);

// True for the nine modifier names a modifier text gives ("SHIFT",
// "Shift(L)", "Ctrl", ...), which the label shows by name alone.
bool isModifierName(const std::string &name);

// Matches no attribute index: it lies outside the 16 bits an attribute
// index is stored in, so no definition, hand-edited or not, can hold it.
inline constexpr int NoAttrMatch = 0x10000;

// The two attribute indices a key found with these modifiers matches.
struct AttrMatch
{
    int AttrMatchA = 0;
    int AttrMatchB = 0;
    bool operator==(const AttrMatch &) const = default;
};

AttrMatch attrMatchPair(const ModifierSeen &seen);

// A key button of the grid as the user sees it.
struct ShownKey
{
    std::string caption; // as shown: one "&" for "&&", line breaks ('\r' or '\n') kept
    int attrIndex = 0; // the AttrIndex of its definition
};

// The positions (1-based, ascending) of the keys to paint red for the key
// named KeyText. keys[p - 1] is key position p. Empty when KeyText is empty.
std::vector<int> keysToLight(std::span<const ShownKey> keys, const std::string &KeyText,
                             const AttrMatch &match);

} // namespace vextrel
