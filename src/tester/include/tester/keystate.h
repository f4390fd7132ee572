#pragma once

#include <array>
#include <cstdint>

namespace vextrel {

// Windows-style virtual key codes, the codes the key tester names keys by.
namespace vk {
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
inline constexpr int Shift = 16;
inline constexpr int Ctrl = 17;
inline constexpr int Alt = 18;
inline constexpr int Pause = 19;
inline constexpr int CapsLock = 20;
inline constexpr int Esc = 27;
inline constexpr int Space = 32;
inline constexpr int PageUp = 33;
inline constexpr int PageDown = 34;
inline constexpr int End = 35;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int PrintScreen = 44;
inline constexpr int Insert = 45;
inline constexpr int Delete = 46;
inline constexpr int Digit0 = 48; // 48..57
inline constexpr int LetterA = 65; // 65..90
inline constexpr int LWin = 91;
inline constexpr int RWin = 92;
inline constexpr int Apps = 93;
inline constexpr int Pad0 = 96; // 96..105
inline constexpr int PadMultiply = 106;
inline constexpr int PadAdd = 107;
inline constexpr int PadSeparator = 108;
inline constexpr int PadSubtract = 109;
inline constexpr int PadDecimal = 110;
inline constexpr int PadDivide = 111;
inline constexpr int F1 = 112; // 112..135 (F1..F24)
inline constexpr int NumLock = 144;
inline constexpr int ScrollLock = 145;
inline constexpr int LShift = 160;
inline constexpr int RShift = 161;
inline constexpr int LCtrl = 162;
inline constexpr int RCtrl = 163;
inline constexpr int LAlt = 164;
inline constexpr int RAlt = 165;
} // namespace vk

// One byte per virtual key code: bit 7 down, bit 0 toggled.
using KeyboardState = std::array<std::uint8_t, 256>;

inline constexpr std::uint8_t KeyStateDown = 0x80;
inline constexpr std::uint8_t KeyStateToggled = 0x01;

// Readings of GetAsyncKeyState.
inline constexpr std::int16_t KeyDownNow = static_cast<std::int16_t>(0x8000);
inline constexpr std::int16_t KeyPressedSince = 0x0001;
inline constexpr std::int16_t KeyNewlyPressed = static_cast<std::int16_t>(0x8001);

// What the key tester polls: the state of every key by virtual key code, and
// a keyboard state table of the program's own.
class KeyStateSource
{
public:
    virtual ~KeyStateSource() = default;

    // Bit 15 (KeyDownNow): the key is down. Bit 0 (KeyPressedSince): the key
    // was pressed since the previous reading of that same key. A reading
    // clears the key's bit 0, so KeyNewlyPressed comes once per press. Codes
    // outside 0..255 read 0.
    virtual std::int16_t GetAsyncKeyState(int code) = 0;

    // The whole table, read and written at once. Writing it changes what the
    // table says, nothing in the system, and not the readings above.
    virtual KeyboardState GetKeyboardState() const = 0;
    virtual void SetKeyboardState(const KeyboardState &state) = 0;

    // Every key up (a release while the program has no focus is never seen).
    // Presses not yet read still read once as newly pressed; toggles stay.
    virtual void releaseAll() = 0;

    // Releases the kinds of modifier that the system says are up: left,
    // right and the side-less key of that kind.
    virtual void releaseModifiersUp(bool shiftHeld, bool ctrlHeld, bool altHeld) = 0;
};

// The key states kept from key presses and releases. Left and right Shift,
// Ctrl and Alt (160..165) also hold their side-less code (16, 17, 18) down,
// which is down while either side or the side-less key itself is.
class KeyStates : public KeyStateSource
{
public:
    std::int16_t GetAsyncKeyState(int code) override;
    KeyboardState GetKeyboardState() const override { return m_table; }
    void SetKeyboardState(const KeyboardState &state) override { m_table = state; }
    void releaseAll() override;
    void releaseModifiersUp(bool shiftHeld, bool ctrlHeld, bool altHeld) override;

    // A key went down. A repeat (the key is held and the keyboard repeats it)
    // keeps it down and counts as pressed again, but does not toggle it.
    // Codes outside 1..255 are ignored.
    void press(int code, bool repeat = false);
    void release(int code);

    // Down now, without touching the pressed-since bit.
    bool isDown(int code) const;

private:
    static int sidelessOf(int code);
    void markPressed(int code, bool repeat);
    void setDown(int code, bool down);
    void refreshSideless(int sideless);

    std::array<bool, 256> m_own {}; // pressed as itself
    std::array<bool, 256> m_down {}; // down now, sides included
    std::array<bool, 256> m_pressedSince {};
    KeyboardState m_table {};
};

} // namespace vextrel
