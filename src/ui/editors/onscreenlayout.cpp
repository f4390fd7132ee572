/*
 * Builds three fixed keyboard arrangements, each a rectangle per key index and per modifier, in
 * the units twipsRect takes. Bands writes each place by index, so a later call for an index
 * replaces an earlier one. run spaces consecutive keys KeyStep apart. The three public functions
 * each build their arrangement once, on first call, into a function-local static and return it by
 * reference. The key-lock arrangement is the single-key one moved up and with one key narrowed.
 */
#include "ui/editors/onscreenlayout.h"

namespace vextrel {

namespace {

// Default size of a key place; KeyStep is the distance between neighbours in a run, and keyRect
// later takes KeyNarrowing off the width.
constexpr int KeyWidth = 650;
constexpr int KeyHeight = 500;
constexpr int KeyStep = 600;

// Fills an arrangement band by band, the way it is drawn up: a band is a top
// edge with keys placed left to right.
class Bands
{
public:
    // Overwrites whatever place index had before, which the string-key arrangement relies on for
    // its narrower keys.
    void key(int top, int index, int left, int width = KeyWidth, int height = KeyHeight)
    {
        m_layout.keys[static_cast<std::size_t>(index)] = {left, top, width, height};
    }
    // Keys first..last, KeyStep apart from left on.
    void run(int top, int first, int last, int left)
    {
        for (int index = first; index <= last; ++index)
            key(top, index, left + KeyStep * (index - first));
    }
    void modifier(Modifier m, int left, int top, int width, int height)
    {
        m_layout.modifiers[static_cast<std::size_t>(m)] = {left, top, width, height};
    }
    const KeyboardArrangement &layout() const { return m_layout; }

private:
    KeyboardArrangement m_layout;
};

// Modifier rectangles here lie over keys 55, 66, 68, 87, 69 and 86, the keys OnScreenKeyboard
// disables beneath them.
KeyboardArrangement buildSingleKey()
{
    Bands b;
    // Right column: Print Screen, Scroll, Pause and the keypad.
    b.key(600, 103, 9240, 885, 495);
    b.key(600, 14, 10080, 1005);
    b.key(600, 104, 11040, 885);
    b.key(1080, 71, 9240, 765);
    b.key(1080, 102, 9960, 765);
    b.key(1080, 72, 10680);
    b.key(1080, 73, 11280);
    // Function row.
    b.key(1320, 1, 360);
    b.run(1320, 2, 13, 960);
    b.key(1560, 74, 9240, 765, 975);
    b.key(1560, 75, 9960, 765, 975);
    b.key(1560, 76, 10680, 650, 975);
    b.key(1560, 80, 11280, 650, 1455);
    // Number row.
    b.key(2040, 15, 0);
    b.run(2040, 16, 21, 600);
    b.key(2040, 22, 4200, 765);
    b.run(2040, 23, 27, 4800);
    b.key(2040, 67, 7800);
    b.key(2040, 28, 8400);
    b.key(2520, 77, 9240, 765, 975);
    b.key(2520, 78, 9960, 765, 975);
    b.key(2520, 79, 10680, 650, 975);
    // Letter rows.
    b.key(2760, 29, 0, 1485);
    b.run(2760, 30, 40, 1440);
    b.key(2760, 41, 8040, 1005);
    b.key(3000, 88, 11280, 650, 1335);
    b.key(3360, 42, 0, 1245);
    b.run(3360, 43, 53, 1200);
    b.key(3360, 54, 7800, 1245);
    b.key(3480, 81, 9240, 765, 855);
    b.key(3480, 82, 9960, 765, 855);
    b.key(3480, 83, 10680, 650, 855);
    b.key(4080, 55, 600, 1245, 495);
    b.run(4080, 56, 65, 1560);
    b.key(4080, 66, 7800, 1245, 375);
    b.key(4320, 84, 9240, 1485);
    b.key(4320, 85, 10680, 1245);
    // Bottom row.
    b.key(4680, 68, 0, 765);
    b.key(4680, 99, 840, 1005);
    b.key(4680, 69, 1920);
    b.key(4680, 70, 2640, 2685);
    b.key(4680, 86, 5400);
    b.key(4680, 100, 6120, 1005);
    b.key(4680, 101, 7080, 1125);
    b.key(4680, 87, 8280, 765);
    // Navigation keys, NULL beside them, the arrows under them.
    b.key(4920, 89, 9240, 765);
    b.key(4920, 90, 9960);
    b.key(4920, 91, 10560);
    // Index 0 is the NULL key, placed beside the navigation keys and taller than them.
    b.key(4920, 0, 11160, 765, 975);
    b.key(5400, 92, 9240, 765);
    b.key(5400, 93, 9960);
    b.key(5400, 94, 10560);
    b.key(5880, 95, 9240, 2685);
    b.key(6360, 96, 9240, 1005);
    b.key(6360, 97, 10200, 885);
    b.key(6360, 98, 11040, 885);

    // Each modifier sits on the same top as the key it covers but spans its own width; Shift(L)
    // reaches from 0 to 1575 over key 55 at 600.
    b.modifier(Modifier::ShiftL, 0, 4080, 1575, 495);
    b.modifier(Modifier::ShiftR, 7560, 4080, 1455, 495);
    b.modifier(Modifier::CtrlL, 0, 4680, 855, 495);
    b.modifier(Modifier::CtrlR, 8160, 4680, 855, 495);
    b.modifier(Modifier::AltL, 1800, 4680, 855, 495);
    b.modifier(Modifier::AltR, 5280, 4680, 855, 495);
    return b.layout();
}

// Every key and modifier moves up by Raise, so Print Screen's top 600 becomes 480; only key 22
// changes width, from 765 to 645.
KeyboardArrangement buildKeyLock()
{
    constexpr int Raise = 120;
    KeyboardArrangement layout = buildSingleKey();
    for (KeyPlace &place : layout.keys)
        place.top -= Raise;
    for (KeyPlace &place : layout.modifiers)
        place.top -= Raise;
    layout.keys[22].width = 645;
    return layout;
}

// Laid out on its own tops, not derived from the single-key arrangement.
KeyboardArrangement buildStringKey()
{
    Bands b;
    b.key(720, 103, 9120, 885, 495);
    b.key(720, 14, 9960, 1005);
    b.key(720, 104, 10920, 885);
    b.key(1080, 1, 360);
    b.run(1080, 2, 13, 960);
    // Rewrites key 8, already placed by the run at 960 + 600 × 6, at the same left but 645 wide.
    b.key(1080, 8, 960 + KeyStep * 6, 645);
    b.key(1200, 71, 9120, 765);
    b.key(1200, 102, 9840, 765);
    b.key(1200, 72, 10560);
    b.key(1200, 73, 11160);
    b.key(1680, 74, 9120, 765, 975);
    b.key(1680, 75, 9840, 765, 975);
    b.key(1680, 76, 10560, 650, 975);
    b.key(1680, 80, 11160, 650, 1455);
    b.key(1800, 15, 0);
    b.run(1800, 16, 27, 600);
    // Keys 22 and 23 are rewritten at the lefts the run gave them (4200 and 4800), narrowed to
    // 645.
    b.key(1800, 22, 600 + KeyStep * 6, 645);
    b.key(1800, 23, 600 + KeyStep * 7, 645);
    b.key(1800, 67, 7800);
    b.key(1800, 28, 8400, 645);
    b.key(2520, 29, 0, 1485);
    b.run(2520, 30, 40, 1440);
    // Keys 31 and 33 keep their run positions but get a height of 495, and key 33 a width of 645.
    b.key(2520, 31, 1440 + KeyStep * 1, 650, 495);
    b.key(2520, 33, 1440 + KeyStep * 3, 645, 495);
    b.key(2520, 41, 8040, 1005);
    b.key(2640, 77, 9120, 765, 975);
    b.key(2640, 78, 9840, 765, 975);
    b.key(2640, 79, 10560, 650, 975);
    b.key(3120, 42, 0, 1245);
    b.run(3120, 43, 53, 1200);
    b.key(3120, 54, 7800, 1245);
    b.key(3120, 88, 11160, 650, 1335);
    b.key(3600, 81, 9120, 765, 855);
    b.key(3600, 82, 9840, 765, 855);
    b.key(3600, 83, 10560, 650, 855);
    b.key(3840, 55, 600, 1245, 495);
    b.run(3840, 56, 65, 1560);
    b.key(3840, 66, 7800, 1245, 375);
    b.key(4440, 68, 0, 765);
    b.key(4440, 99, 840, 1005);
    b.key(4440, 69, 1920);
    b.key(4440, 70, 2640, 2685);
    b.key(4440, 86, 5400);
    b.key(4440, 100, 6120, 1125);
    b.key(4440, 101, 7200, 1005);
    b.key(4440, 87, 8280, 765);
    b.key(4440, 84, 9120, 1485);
    b.key(4440, 85, 10560, 1245);
    b.key(5040, 89, 9120, 765);
    b.key(5040, 90, 9840);
    b.key(5040, 91, 10440);
    b.key(5040, 0, 11040, 885, 975);
    b.key(5520, 92, 9120, 765);
    b.key(5520, 93, 9840);
    b.key(5520, 94, 10440);
    b.key(6000, 95, 9120, 2805);
    b.key(6480, 96, 9120, 1005);
    b.key(6480, 97, 10080, 885);
    b.key(6480, 98, 10920, 1005);

    // Same modifier widths as the single-key arrangement, moved to this arrangement's tops 3840
    // and 4440.
    b.modifier(Modifier::ShiftL, 0, 3840, 1575, 495);
    b.modifier(Modifier::ShiftR, 7560, 3840, 1455, 495);
    b.modifier(Modifier::CtrlL, 0, 4440, 855, 495);
    b.modifier(Modifier::CtrlR, 8160, 4440, 855, 495);
    b.modifier(Modifier::AltL, 1800, 4440, 855, 495);
    b.modifier(Modifier::AltR, 5280, 4440, 855, 495);
    return b.layout();
}

} // namespace

// Built on the first call only; every later call returns the same object.
const KeyboardArrangement &singleKeyArrangement()
{
    static const KeyboardArrangement layout = buildSingleKey();
    return layout;
}

const KeyboardArrangement &keyLockArrangement()
{
    static const KeyboardArrangement layout = buildKeyLock();
    return layout;
}

const KeyboardArrangement &stringKeyArrangement()
{
    static const KeyboardArrangement layout = buildStringKey();
    return layout;
}

} // namespace vextrel
