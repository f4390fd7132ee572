#pragma once

#include <array>

namespace vextrel {

inline constexpr int ScreenKeyCount = 105; // on-screen keys 0..104, one per code index
inline constexpr int ModifierCount = 6;
// Each key is drawn this much narrower than its place in the arrangement, so
// that neighbours do not touch.
inline constexpr int KeyNarrowing = 70;

// The six latching modifier buttons, in this order everywhere.
enum class Modifier { ShiftL, ShiftR, CtrlL, CtrlR, AltL, AltR };

// Left, top, width and height in twips from the window's client area, with
// the width as drawn up (before KeyNarrowing).
struct KeyPlace
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct KeyboardArrangement
{
    std::array<KeyPlace, ScreenKeyCount> keys {}; // by code index
    std::array<KeyPlace, ModifierCount> modifiers {}; // by Modifier
};

// The single key editor's keyboard.
const KeyboardArrangement &singleKeyArrangement();
// The key lock editor's: the single key arrangement 120 twips higher, with key
// 22 ("7(&&)") 645 twips wide instead of 765.
const KeyboardArrangement &keyLockArrangement();
// The string key editor's own arrangement.
const KeyboardArrangement &stringKeyArrangement();

} // namespace vextrel
