/*
 * Keeps per-code key state for codes 0 to 255, fed by press and release and read back by
 * GetAsyncKeyState and isDown. Each code holds a down flag, an own-press flag, a pending-press
 * flag and a state byte with a down bit and a toggle bit. The side-less Shift, Ctrl and Alt codes
 * follow their sided keys: after each change they are recomputed as down while any code of their
 * kind is owned.
 */
#include "tester/keystate.h"

namespace vextrel {

namespace {

bool inTable(int code)
{
    return code >= 0 && code < 256;
}

} // namespace

// Codes outside the table read as 0.
std::int16_t KeyStates::GetAsyncKeyState(int code)
{
    if (!inTable(code))
        return 0;
    const auto at = static_cast<std::size_t>(code);
    // A press is reported once even when the key was already let go again
    // before this reading: a quick tap between two polls must not be lost.
    if (m_pressedSince[at]) {
        m_pressedSince[at] = false;
        return KeyNewlyPressed;
    }
    return m_down[at] ? KeyDownNow : std::int16_t {0};
}

void KeyStates::press(int code, bool repeat)
{
    // Code 0 and codes outside the table are ignored.
    if (code < 1 || !inTable(code))
        return;
    // A sided modifier also marks its side-less code as pressed, so reading the side-less code
    // sees the press too.
    const int sideless = sidelessOf(code);
    markPressed(code, repeat);
    if (sideless != 0 && sideless != code)
        markPressed(sideless, repeat);
    m_own[static_cast<std::size_t>(code)] = true;
    setDown(code, true);
    if (sideless != 0 && sideless != code)
        refreshSideless(sideless);
}

void KeyStates::release(int code)
{
    if (code < 1 || !inTable(code))
        return;
    m_own[static_cast<std::size_t>(code)] = false;
    const int sideless = sidelessOf(code);
    // Releasing the side-less code itself leaves it down while either sided key is still owned.
    if (sideless == code) {
        refreshSideless(code);
        return;
    }
    setDown(code, false);
    if (sideless != 0)
        refreshSideless(sideless);
}

void KeyStates::releaseAll()
{
    m_own.fill(false);
    m_down.fill(false);
    // Toggle bits and pending presses stay, so a press not yet read is still reported once.
    for (auto &entry : m_table)
        entry &= static_cast<std::uint8_t>(~KeyStateDown);
}

void KeyStates::releaseModifiersUp(bool shiftHeld, bool ctrlHeld, bool altHeld)
{
    const struct
    {
        bool held;
        int sideless, left, right;
    } kinds[] = {{shiftHeld, vk::Shift, vk::LShift, vk::RShift},
                 {ctrlHeld, vk::Ctrl, vk::LCtrl, vk::RCtrl},
                 {altHeld, vk::Alt, vk::LAlt, vk::RAlt}};
    for (const auto &kind : kinds) {
        if (kind.held)
            continue;
        for (const int code : {kind.left, kind.right}) {
            m_own[static_cast<std::size_t>(code)] = false;
            setDown(code, false);
        }
        m_own[static_cast<std::size_t>(kind.sideless)] = false;
        refreshSideless(kind.sideless);
    }
}

bool KeyStates::isDown(int code) const
{
    return inTable(code) && m_down[static_cast<std::size_t>(code)];
}

int KeyStates::sidelessOf(int code)
{
    switch (code) {
    case vk::Shift:
    case vk::LShift:
    case vk::RShift:
        return vk::Shift;
    case vk::Ctrl:
    case vk::LCtrl:
    case vk::RCtrl:
        return vk::Ctrl;
    case vk::Alt:
    case vk::LAlt:
    case vk::RAlt:
        return vk::Alt;
    default:
        return 0;
    }
}

void KeyStates::markPressed(int code, bool repeat)
{
    const auto at = static_cast<std::size_t>(code);
    // Set for repeats too, so each auto-repeat reads once as a new press.
    m_pressedSince[at] = true;
    // Every press flips the toggle bit, as the lock keys keep their light.
    if (!repeat)
        m_table[at] ^= KeyStateToggled;
}

void KeyStates::setDown(int code, bool down)
{
    const auto at = static_cast<std::size_t>(code);
    m_down[at] = down;
    if (down)
        m_table[at] |= KeyStateDown;
    else
        m_table[at] &= static_cast<std::uint8_t>(~KeyStateDown);
}

void KeyStates::refreshSideless(int sideless)
{
    // The side-less code of a kind is down while any key of that kind is.
    const int left = sideless == vk::Shift ? vk::LShift
        : sideless == vk::Ctrl             ? vk::LCtrl
                                           : vk::LAlt;
    const auto own = [this](int c) {
        return m_own[static_cast<std::size_t>(c)];
    };
    // Takes the right code as left plus one, and treats any kind other than Shift or Ctrl as Alt.
    setDown(sideless, own(sideless) || own(left) || own(left + 1));
}

} // namespace vextrel
