#include "ui/tester/virtualkey.h"

#include "tester/keystate.h"

#include <Qt>

namespace vextrel {

namespace {

struct CodePair
{
    quint32 from;
    int code;
};

int lookUp(const CodePair *first, const CodePair *last, quint32 from)
{
    for (; first != last; ++first) {
        if (first->from == from)
            return first->code;
    }
    return 0;
}

template<std::size_t N> int lookUp(const CodePair (&pairs)[N], quint32 from)
{
    return lookUp(pairs, pairs + N, from);
}

// X keysyms that say more than the Qt key: the side of a modifier, and which
// keypad key gave a navigation key while Num Lock is off.
constexpr CodePair KeysymCodes[] = {
    {0xFFE1, vk::LShift}, // Shift_L
    {0xFFE2, vk::RShift}, // Shift_R
    {0xFFE3, vk::LCtrl}, // Control_L
    {0xFFE4, vk::RCtrl}, // Control_R
    {0xFFE9, vk::LAlt}, // Alt_L
    {0xFFEA, vk::RAlt}, // Alt_R
    {0xFFE7, vk::LAlt}, // Meta_L: the left Alt key with Shift held
    {0xFFE8, vk::RAlt}, // Meta_R
    {0xFE03, vk::RAlt}, // ISO_Level3_Shift (AltGr)
    {0xFF7E, vk::RAlt}, // Mode_switch (AltGr on older layouts)
    {0xFFEB, vk::LWin}, // Super_L
    {0xFFEC, vk::RWin}, // Super_R
    {0xFF67, vk::Apps}, // Menu
    {0xFF8D, vk::Enter}, // KP_Enter
    {0xFF95, vk::Pad0 + 7}, // KP_Home
    {0xFF96, vk::Pad0 + 4}, // KP_Left
    {0xFF97, vk::Pad0 + 8}, // KP_Up
    {0xFF98, vk::Pad0 + 6}, // KP_Right
    {0xFF99, vk::Pad0 + 2}, // KP_Down
    {0xFF9A, vk::Pad0 + 9}, // KP_Prior
    {0xFF9B, vk::Pad0 + 3}, // KP_Next
    {0xFF9C, vk::Pad0 + 1}, // KP_End
    {0xFF9D, vk::Pad0 + 5}, // KP_Begin
    {0xFF9E, vk::Pad0 + 0}, // KP_Insert
    {0xFF9F, vk::PadDecimal}, // KP_Delete
    {0xFFAA, vk::PadMultiply}, {0xFFAB, vk::PadAdd},     {0xFFAC, vk::PadSeparator},
    {0xFFAD, vk::PadSubtract}, {0xFFAE, vk::PadDecimal}, {0xFFAF, vk::PadDivide},
};

// Windows scan codes (bit 8: extended) of the left and right modifiers.
constexpr CodePair WindowsModifierScanCodes[] = {
    {0x02A, vk::LShift}, {0x036, vk::RShift}, {0x01D, vk::LCtrl},
    {0x11D, vk::RCtrl},  {0x038, vk::LAlt},   {0x138, vk::RAlt},
};

// Keypad keys by their Qt key, with Num Lock on (digits) or off (navigation).
constexpr CodePair KeypadCodes[] = {
    {Qt::Key_Insert, vk::Pad0 + 0},      {Qt::Key_End, vk::Pad0 + 1},
    {Qt::Key_Down, vk::Pad0 + 2},        {Qt::Key_PageDown, vk::Pad0 + 3},
    {Qt::Key_Left, vk::Pad0 + 4},        {Qt::Key_Clear, vk::Pad0 + 5},
    {Qt::Key_Right, vk::Pad0 + 6},       {Qt::Key_Home, vk::Pad0 + 7},
    {Qt::Key_Up, vk::Pad0 + 8},          {Qt::Key_PageUp, vk::Pad0 + 9},
    {Qt::Key_Asterisk, vk::PadMultiply}, {Qt::Key_Plus, vk::PadAdd},
    {Qt::Key_Minus, vk::PadSubtract},    {Qt::Key_Period, vk::PadDecimal},
    {Qt::Key_Comma, vk::PadDecimal}, // the decimal key where the decimal sign is a comma
    {Qt::Key_Delete, vk::PadDecimal},    {Qt::Key_Slash, vk::PadDivide},
    {Qt::Key_Enter, vk::Enter},          {Qt::Key_Return, vk::Enter},
};

// Every other key by its Qt key. A symbol typed with Shift names the key it
// is on (US layout), so a key's press and release agree whatever Shift did.
constexpr CodePair QtKeyCodes[] = {
    {Qt::Key_Backspace, vk::Backspace},
    {Qt::Key_Tab, vk::Tab},
    {Qt::Key_Backtab, vk::Tab},
    {Qt::Key_Return, vk::Enter},
    {Qt::Key_Enter, vk::Enter},
    {Qt::Key_Shift, vk::Shift},
    {Qt::Key_Control, vk::Ctrl},
    {Qt::Key_Alt, vk::Alt},
    {Qt::Key_AltGr, vk::RAlt},
    {Qt::Key_Pause, vk::Pause},
    {Qt::Key_CapsLock, vk::CapsLock},
    {Qt::Key_Escape, vk::Esc},
    {Qt::Key_Space, vk::Space},
    {Qt::Key_PageUp, vk::PageUp},
    {Qt::Key_PageDown, vk::PageDown},
    {Qt::Key_End, vk::End},
    {Qt::Key_Home, vk::Home},
    {Qt::Key_Left, vk::Left},
    {Qt::Key_Up, vk::Up},
    {Qt::Key_Right, vk::Right},
    {Qt::Key_Down, vk::Down},
    {Qt::Key_Print, vk::PrintScreen},
    {Qt::Key_SysReq, vk::PrintScreen}, // Alt+Print Screen
    {Qt::Key_Insert, vk::Insert},
    {Qt::Key_Delete, vk::Delete},
    {Qt::Key_Clear, 12},
    {Qt::Key_Meta, vk::LWin},
    {Qt::Key_Super_L, vk::LWin},
    {Qt::Key_Super_R, vk::RWin},
    {Qt::Key_Menu, vk::Apps},
    {Qt::Key_NumLock, vk::NumLock},
    {Qt::Key_ScrollLock, vk::ScrollLock},
    {Qt::Key_ParenRight, vk::Digit0 + 0},
    {Qt::Key_Exclam, vk::Digit0 + 1},
    {Qt::Key_At, vk::Digit0 + 2},
    {Qt::Key_NumberSign, vk::Digit0 + 3},
    {Qt::Key_Dollar, vk::Digit0 + 4},
    {Qt::Key_Percent, vk::Digit0 + 5},
    {Qt::Key_AsciiCircum, vk::Digit0 + 6},
    {Qt::Key_Ampersand, vk::Digit0 + 7},
    {Qt::Key_Asterisk, vk::Digit0 + 8},
    {Qt::Key_ParenLeft, vk::Digit0 + 9},
    {Qt::Key_Semicolon, 186},
    {Qt::Key_Colon, 186},
    {Qt::Key_Equal, 187},
    {Qt::Key_Plus, 187},
    {Qt::Key_Comma, 188},
    {Qt::Key_Less, 188},
    {Qt::Key_Minus, 189},
    {Qt::Key_Underscore, 189},
    {Qt::Key_Period, 190},
    {Qt::Key_Greater, 190},
    {Qt::Key_Slash, 191},
    {Qt::Key_Question, 191},
    {Qt::Key_QuoteLeft, 192},
    {Qt::Key_AsciiTilde, 192},
    {Qt::Key_BracketLeft, 219},
    {Qt::Key_BraceLeft, 219},
    {Qt::Key_Backslash, 220},
    {Qt::Key_Bar, 220},
    {Qt::Key_BracketRight, 221},
    {Qt::Key_BraceRight, 221},
    {Qt::Key_Apostrophe, 222},
    {Qt::Key_QuoteDbl, 222},
};

bool isModifierCode(quint32 code)
{
    return (code >= vk::Shift && code <= vk::Alt) || (code >= vk::LShift && code <= vk::RAlt);
}

} // namespace

NativeKeyCodes nativeKeyCodesOf(const QString &platformName)
{
    return platformName == QLatin1StringView("windows") ? NativeKeyCodes::Windows
                                                        : NativeKeyCodes::Keysyms;
}

int virtualKeyOfQtKey(int key, bool keypad)
{
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return vk::Pad0 + (key - Qt::Key_0);
        if (const int code = lookUp(KeypadCodes, static_cast<quint32>(key)))
            return code;
    }
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key; // the Qt key is the character, which is the virtual key code
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return vk::F1 + (key - Qt::Key_F1);
    return lookUp(QtKeyCodes, static_cast<quint32>(key));
}

int virtualKeyOf(const KeyEventCodes &codes, NativeKeyCodes native)
{
    if (native == NativeKeyCodes::Windows) {
        const quint32 given = codes.nativeVirtualKey;
        if (isModifierCode(given)) {
            const int side = lookUp(WindowsModifierScanCodes, codes.nativeScanCode);
            return side != 0 ? side : static_cast<int>(given);
        }
        // With Num Lock off the keypad gives the navigation keys' codes; the
        // Qt key with its keypad flag says which keypad key it was.
        if (!codes.keypad && given > 0 && given < 256)
            return static_cast<int>(given);
    } else if (codes.nativeVirtualKey != 0) {
        if (const int code = lookUp(KeysymCodes, codes.nativeVirtualKey))
            return code;
    }
    return virtualKeyOfQtKey(codes.key, codes.keypad);
}

} // namespace vextrel
