#pragma once

#include "tester/keystate.h"

#include <deque>
#include <initializer_list>
#include <vector>

namespace vextrel::test {

// What happens to one key between two polls of the keyboard.
struct KeyAction
{
    enum Kind {
        Press,
        Release,
        Tap, // down and up again before the next poll
        Repeat, // the keyboard repeats a held key
    };
    Kind kind;
    int code;
};

inline KeyAction pressKey(int code)
{
    return {KeyAction::Press, code};
}
inline KeyAction releaseKey(int code)
{
    return {KeyAction::Release, code};
}
inline KeyAction tapKey(int code)
{
    return {KeyAction::Tap, code};
}
inline KeyAction repeatKey(int code)
{
    return {KeyAction::Repeat, code};
}

// The actions before one poll, in order.
using KeyFrame = std::vector<KeyAction>;

// A keyboard played by the test: keys go down and up exactly as the script
// says, between polls, and are read like the real key state. Left and right
// modifiers (160..165) hold their side-less code down as real ones do; a
// side-less code (16, 17, 18) alone is a modifier whose side is not known.
// Counts the readings and the modifier checks.
class ScriptedKeySource : public KeyStates
{
public:
    ScriptedKeySource() = default;
    explicit ScriptedKeySource(std::initializer_list<KeyFrame> script)
        : frames(script)
    {
    }

    // Frames still to play, one per poll.
    std::deque<KeyFrame> frames;

    void apply(const KeyFrame &frame)
    {
        for (const KeyAction &action : frame) {
            switch (action.kind) {
            case KeyAction::Press:
                press(action.code);
                break;
            case KeyAction::Release:
                release(action.code);
                break;
            case KeyAction::Tap:
                press(action.code);
                release(action.code);
                break;
            case KeyAction::Repeat:
                press(action.code, true);
                break;
            }
        }
    }

    // Plays the next frame; false when the script is over.
    bool playNext()
    {
        if (frames.empty())
            return false;
        apply(frames.front());
        frames.pop_front();
        return true;
    }

    std::int16_t GetAsyncKeyState(int code) override
    {
        ++m_readings;
        return KeyStates::GetAsyncKeyState(code);
    }
    int readings() const { return m_readings; }

    // The system knows nothing of scripted keys, so by default the modifier
    // check is only counted: the script is the truth. A test of keys let go
    // unseen sets followSystemModifiers and the check releases as usual.
    bool followSystemModifiers = false;
    void releaseModifiersUp(bool shiftHeld, bool ctrlHeld, bool altHeld) override
    {
        ++m_modifierChecks;
        if (followSystemModifiers)
            KeyStates::releaseModifiersUp(shiftHeld, ctrlHeld, altHeld);
    }
    int modifierChecks() const { return m_modifierChecks; }

private:
    int m_readings = 0;
    int m_modifierChecks = 0;
};

} // namespace vextrel::test
