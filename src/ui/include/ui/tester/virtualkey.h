#pragma once

#include <QString>
#include <QtGlobal>

namespace vextrel {

// What a key event's native codes mean on the platform it came from.
enum class NativeKeyCodes {
    // X11 and Wayland: the native virtual key is the keysym, the scan code
    // the keycode. Elsewhere (offscreen, minimal) both are 0, which says nothing.
    Keysyms,
    // Windows: the native virtual key is the virtual key code, the scan code
    // carries the extended-key flag in bit 8.
    Windows,
};

NativeKeyCodes nativeKeyCodesOf(const QString &platformName);

// The parts of a key event that name the key.
struct KeyEventCodes
{
    int key = 0; // Qt::Key
    bool keypad = false; // Qt::KeypadModifier
    quint32 nativeScanCode = 0;
    quint32 nativeVirtualKey = 0;
};

// The virtual key code (1..255) of the key, 0 when it has none. Left and
// right Shift, Ctrl and Alt come out as 160..165 where the native codes tell
// the side, as 16, 17, 18 where they do not. Keypad keys give 96..111 (Enter
// 13) whatever the Num Lock state, and a shifted symbol gives its key ("!" is
// the 1 key, 49).
int virtualKeyOf(const KeyEventCodes &codes, NativeKeyCodes native);

// The same from the Qt key alone.
int virtualKeyOfQtKey(int key, bool keypad);

} // namespace vextrel
