/*
 * Turns key codes into the key texts the tester shows, and maps those texts onto the on-screen
 * buttons to light. Special keys come from a fixed table, and scannedKeyText builds letters,
 * digits and punctuation. Modifiers gathered by sampleModifiers become a bracketed text through
 * modifierText and an attribute pair through attrMatchPair. KeyName takes the comparable name out
 * of any such text, and keysToLight compares it with each button's caption and attribute index.
 */
#include "tester/keynaming.h"

#include "core/numbers.h"
#include "tester/keystate.h"

#include <array>

namespace vextrel {

namespace {

// Between a code and its name in a key text.
constexpr const char *Gap = "     ";

// The bracketed part of a text is what KeyName keeps as the name. findSpecialKey takes the first
// matching row, so row order decides between keys pressed together.
constexpr std::array<SpecialKey, 50> SpecialKeys = {{
    {8, "8     [Back space]"},
    {44, "2C     [Print Screen]"},
    {9, "9     [Tab]"},
    {13, "0D     [Enter]"},
    {19, "13     [Pause]"},
    {20, "14     [Caps]"},
    {27, "1B     [ESC]"},
    {32, "20     [Space]"},
    {33, "21     [Page Up]"},
    {34, "22     [Page Down]"},
    {35, "23     [End]"},
    {36, "24     [Home]"},
    {37, "25     [LEFT]"},
    {38, "26     [UP]"},
    {39, "27     [RIGHT]"},
    {40, "28     [DOWN]"},
    {45, "2D     [Insert]"},
    {46, "2E     [Delete]"},
    {91, "Win95(L)"},
    {92, "Win95(R)"},
    {93, "Win95(Function)"},
    {96, "0(Ins)"},
    {97, "1(End)"},
    {98, "2(Down)"},
    {99, "3(PgDn)"},
    {100, "4(Left)"},
    {101, "5(pad)"},
    {102, "6(Right)"},
    {103, "7(Home)"},
    {104, "8(UP)"},
    {105, "9(PgUp)"},
    {106, "*(pad)"},
    {107, "+(pad)"},
    {109, "-(pad)"},
    {110, ".(Del)"},
    {111, "/(pad)"},
    {112, "70     [F1]"},
    {113, "71     [F2]"},
    {114, "72     [F3]"},
    {115, "73     [F4]"},
    {116, "74     [F5]"},
    {117, "75     [F6]"},
    {118, "76     [F7]"},
    {119, "77     [F8]"},
    {120, "78     [F9]"},
    {121, "79     [F10]"},
    {122, "7A     [F11]"},
    {123, "7B     [F12]"},
    {144, "90     [Num]"},
    {145, "91     [Scroll]"},
}};

// The digit keys with Shift: the character code and the symbol ("&&" is how
// a label shows one ampersand).
struct ShiftedDigit
{
    int charCode;
    const char *symbol;
};
// Indexed by digit value, so the digit code minus '0' selects the row; entry 0 belongs to the
// digit 0 key.
constexpr std::array<ShiftedDigit, 10> ShiftedDigits = {{
    {41, ")"},
    {33, "!"},
    {64, "@"},
    {35, "#"},
    {36, "$"},
    {37, "%"},
    {94, "^"},
    {38, "&&"},
    {42, "*"},
    {40, "("},
}};

// A punctuation key: its code, the full text shown with Shift, and the plain character the
// unshifted ASCII text is built from.
struct Punctuation
{
    int code;
    const char *shiftedText;
    char plain;
};
constexpr std::array<Punctuation, 11> PunctuationKeys = {{
    {186, "BA     :", ';'},
    {187, "BB     +", '='},
    {188, "BC     <", ','},
    {189, "BD     _", '-'},
    {190, "BE     >", '.'},
    {191, "BF     ?", '/'},
    {192, "C0     ~", '`'},
    {219, "DB     {", '['},
    {220, "DC     |", '\\'},
    {221, "DD     }", ']'},
    {222, "DE     \"", '\''},
}};

// The shown character comes last, after the hex code, the ASCII marker and the gap; that last
// character is the part KeyName keeps.
std::string asciiText(int charCode, const std::string &shown)
{
    return upperHex(static_cast<unsigned>(charCode)) + "(ASCII)" + Gap + shown;
}

// Only ASCII a to z change; every other byte stays as it is, so matching ignores case for plain
// letters only.
std::string upper(std::string text)
{
    for (char &c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::string trimSpaces(const std::string &text)
{
    // Only the space character is trimmed. An empty text or a text of spaces alone gives an empty
    // string.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string withoutLineBreaks(std::string text)
{
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

bool isOneOf(const std::string &text, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (text == name)
            return true;
    }
    return false;
}

// A name from a modifier text lights the buttons of that modifier: the
// side-less name both sides, a sided name its own side.
bool modifierLights(const std::string &name, const std::string &caption)
{
    const struct
    {
        const char *sideless, *left, *right;
    } kinds[] = {{"SHIFT", "Shift(L)", "Shift(R)"},
                 {"Ctrl", "Ctrl(L)", "Ctrl(R)"},
                 {"Alt", "Alt(L)", "Alt(R)"}};
    for (const auto &kind : kinds) {
        if (name == kind.sideless && isOneOf(caption, {kind.left, kind.right}))
            return true;
        if (isOneOf(name, {kind.left, kind.right}) && name == caption)
            return true;
    }
    return false;
}

} // namespace

std::span<const SpecialKey> specialKeyTable()
{
    return SpecialKeys;
}

// Reads the rows in table order and stops at the first one that is newly pressed or whose code
// equals ScanVk. With a reader that reports a press only once, rows after the match keep their
// presses for the next call. Returns null when no row matches.
const SpecialKey *findSpecialKey(const ReadKeyState &read, int ScanVk)
{
    for (const SpecialKey &row : SpecialKeys) {
        if (read(row.code) == KeyNewlyPressed || row.code == ScanVk)
            return &row;
    }
    return nullptr;
}

// The Shift state is recorded in ShiftUsed whatever the code. For example, code 'A' without Shift
// gives the ASCII text of 'a' (code plus 32); with Shift it gives the hex code, the gap and 'A'. A
// code in no range and in no punctuation row leaves the text empty.
ScannedKeyText scannedKeyText(int ScanVk, bool shiftState)
{
    ScannedKeyText result;
    result.ShiftUsed = shiftState;
    const int code = ScanVk;
    if (code >= 'A' && code <= 'Z') {
        if (shiftState)
            result.text = upperHex(static_cast<unsigned>(code)) + Gap + static_cast<char>(code);
        else
            result.text = asciiText(code + 32, std::string(1, static_cast<char>(code + 32)));
    } else if (code >= '0' && code <= '9') {
        const ShiftedDigit &digit = ShiftedDigits[static_cast<std::size_t>(code - '0')];
        if (shiftState)
            result.text = asciiText(digit.charCode, digit.symbol);
        else
            result.text = upperHex(static_cast<unsigned>(code)) + Gap + static_cast<char>(code);
    } else if (code == 255) {
        result.text = shiftState ? "FF     [Fn]" : "[Menu]";
    } else {
        for (const Punctuation &key : PunctuationKeys) {
            if (key.code != code)
                continue;
            if (shiftState)
                result.text = key.shiftedText;
            else
                result.text
                    = asciiText(static_cast<unsigned char>(key.plain), std::string(1, key.plain));
            break;
        }
    }
    return result;
}

// Gets the part of a key text that is compared with captions. "21     [Page Up]" gives Page Up. An
// ASCII text gives its last character. A pad text gives its last five characters, or the whole
// text when it is shorter. Any other text gives its last character.
std::string KeyName(const std::string &KeyText)
{
    if (const auto open = KeyText.find('['); open != std::string::npos) {
        // A "[" in the last place is returned as the name instead of an empty one.
        if (open + 1 == KeyText.size())
            return "[";
        // Every text with a "[" has its "]" after it; without one the name
        // runs to the end.
        const auto close = KeyText.find(']', open + 1);
        return KeyText.substr(open + 1,
                              close == std::string::npos ? std::string::npos : close - open - 1);
    }
    if (KeyText.empty())
        return {};
    if (KeyText.find("ASCII") != std::string::npos)
        return KeyText.substr(KeyText.size() - 1);
    if (KeyText.find("pad") != std::string::npos || KeyText.find("Pad") != std::string::npos)
        return KeyText.size() <= 5 ? KeyText : KeyText.substr(KeyText.size() - 5);
    return KeyText.substr(KeyText.size() - 1);
}

// Sets a flag for each modifier code the reader reports in any nonzero state. Flags are never
// cleared here, so repeated calls accumulate until the caller resets seen.
void sampleModifiers(ModifierSeen &seen, const ReadKeyState &read)
{
    const struct
    {
        int code;
        bool ModifierSeen::*flag;
    } samples[] = {
        {vk::Ctrl, &ModifierSeen::CtrlSeen},     {vk::Shift, &ModifierSeen::ShiftSeen},
        {vk::Alt, &ModifierSeen::AltSeen},       {vk::LShift, &ModifierSeen::LShiftSeen},
        {vk::RShift, &ModifierSeen::RShiftSeen}, {vk::LCtrl, &ModifierSeen::LCtrlSeen},
        {vk::RCtrl, &ModifierSeen::RCtrlSeen},   {vk::LAlt, &ModifierSeen::LAltSeen},
        {vk::RAlt, &ModifierSeen::RAltSeen},
    };
    for (const auto &sample : samples) {
        if (read(sample.code) != 0)
            seen.*sample.flag = true;
    }
}

// Each later kind overwrites the one before, so Alt beats Shift and Shift beats Ctrl, and within a
// kind the left side beats the right. For example, Ctrl and Alt seen with only RAlt gives
// [Alt(R)].
std::string modifierText(const ModifierSeen &seen)
{
    std::string text;
    if (seen.CtrlSeen)
        text = seen.LCtrlSeen ? "[Ctrl(L)]" : seen.RCtrlSeen ? "[Ctrl(R)]" : "[Ctrl]";
    if (seen.ShiftSeen)
        text = seen.LShiftSeen ? "[Shift(L)]" : seen.RShiftSeen ? "[Shift(R)]" : "[SHIFT]";
    if (seen.AltSeen)
        text = seen.LAltSeen ? "[Alt(L)]" : seen.RAltSeen ? "[Alt(R)]" : "[Alt]";
    return text;
}

bool isModifierName(const std::string &name)
{
    return isOneOf(
        name,
        {"SHIFT", "Shift(L)", "Shift(R)", "Ctrl", "Ctrl(L)", "Ctrl(R)", "Alt", "Alt(L)", "Alt(R)"});
}

// Gives the two indices compared with a button's attrIndex in keysToLight. The sided flags only
// matter for Alt alone. Ctrl with Shift gives 10 for both; nothing seen gives 0 for both.
AttrMatch attrMatchPair(const ModifierSeen &seen)
{
    const bool ctrl = seen.CtrlSeen;
    const bool shift = seen.ShiftSeen;
    const bool alt = seen.AltSeen;
    if (alt && !ctrl && !shift) {
        // Alt alone matches the side that was seen (both when neither was).
        if (seen.LAltSeen)
            return {3, NoAttrMatch};
        if (seen.RAltSeen)
            return {NoAttrMatch, 4};
        return {3, 4};
    }
    if (alt)
        return ctrl && shift ? AttrMatch {13, 16} : ctrl ? AttrMatch {11, 14} : AttrMatch {12, 15};
    if (ctrl && shift)
        return {10, 10};
    if (ctrl)
        return {1, 1};
    if (shift)
        return {2, 2};
    return {0, 0};
}

// Returns 1-based positions in keys, so the first button is 1.
std::vector<int> keysToLight(std::span<const ShownKey> keys, const std::string &KeyText,
                             const AttrMatch &match)
{
    std::vector<int> lit;
    // Nothing found and no modifier seen: an empty text would match every
    // button without a caption.
    if (KeyText.empty())
        return lit;
    const std::string name = KeyName(KeyText);
    const std::string trimmedName = upper(trimSpaces(name));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const ShownKey &key = keys[i];
        // Captions are compared as the user reads them, on one line.
        const std::string caption = withoutLineBreaks(key.caption);
        // A button lights when its caption matches the name ignoring case and its attribute index
        // is in the pair. It also lights, whatever its attribute, for navigation names, modifier
        // names, Print Screen and Pause, the Win95 function key, a caption equal to the whole key
        // text, and the pad Enter for Enter.
        const bool lights
            = ((key.attrIndex == match.AttrMatchA || key.attrIndex == match.AttrMatchB)
               && !trimmedName.empty() && trimmedName == upper(caption))
            || (name == caption
                && isOneOf(name,
                           {"Page Up", "Page Down", "Home", "Insert", "Delete", "End", "LEFT",
                            "RIGHT", "UP", "DOWN"}))
            || modifierLights(name, caption)
            // Keys defined in their own attribute state light in any state.
            || (isOneOf(name, {"Print Screen", "Pause"}) && caption == name)
            || (KeyText == "Win95(Function)" && caption == "Win95 Function") || caption == KeyText
            || (caption == "Enter(pad)" && name == "Enter");
        if (lights)
            lit.push_back(static_cast<int>(i) + 1);
    }
    return lit;
}

} // namespace vextrel
