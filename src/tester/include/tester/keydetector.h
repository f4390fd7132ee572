#pragma once

#include "core/captions.h" // labelShown
#include "core/tables.h"
#include "tester/keynaming.h"

#include <array>
#include <string>
#include <vector>

namespace vextrel {

class KeyStateSource;

// What the detection shows, and what it asks of the window that shows it.
class DetectionView
{
public:
    virtual ~DetectionView() = default;

    // False once the window was closed, which may happen from inside a tick
    // (a reading can run events): what the tick found is then not shown.
    virtual bool detecting() const = 0;
    // Lets go in the source the modifiers the system says are up: a modifier
    // let go while another program had the focus never reports its release.
    virtual void followSystemModifiers() = 0;
    // The notice ("Press Shift"), the scan's Ctrl, Shift and Alt readings and
    // the key's text as the label shows it. Each is called only on a change.
    virtual void showNotice(const std::string &notice) = 0;
    virtual void showReadings(const std::array<int, 3> &readings) = 0;
    virtual void showKeyText(const std::string &shown) = 0;
    // The caption of the grid's key position (1..KeyCount) as the user sees it
    // (see ShownKey); empty when the grid has no such button.
    virtual std::string shownCaption(int position) const = 0;
    // Paints red the key positions lit (1-based, ascending), all others white.
    virtual void lightKeys(const std::vector<int> &lit) = 0;
};

// The key tester's detection: one tick looks for a key pressed (detection
// passes of modifier samples and the special key search, then a scan of the
// codes 33..256), names it, and decides what the window shows and which key
// positions it lights, from a KeyStateSource and the definitions in the
// tables. Plain C++: the window only drives it (opening, Timer1, closing).
class KeyDetector
{
public:
    // What one tick finds, and what is kept between ticks.
    struct State
    {
        std::string KeyText; // the text of the key found; empty when none
        int ScanVk = 0; // the code the scan tries or found; 0 when none
        ModifierSeen seen; // CtrlSeen, ShiftSeen, AltSeen and their sides
        bool ShiftUsed = false; // a key was named with Shift down
        int retries = 0; // detection passes repeated before the scan, 0..4
        AttrMatch match; // AttrMatchA, AttrMatchB
        int VersionResult = 0; // 1 once the window has opened
    };

    KeyDetector(const KeyTables &tables, KeyStateSource &keys, DetectionView &view);

    // The opening, before the key delay is sent: a fresh state, nothing
    // shown, and what was pressed before the tester opened forgotten (it is
    // not what the user tests).
    void begin();
    // The opening, after the key delay: Shift shown released and Num Lock on
    // in the keyboard state table.
    void settleKeyboardState();
    // The closing: the next opening starts afresh.
    void end() { m_carry = false; }

    // One tick. Processes no events: a modifier still held ends the tick, and
    // the next one carries on with what this one found.
    void tick();

    // The last tick read every key and found nothing, and has nothing to
    // carry over: with a source fed by key events, ticks may rest until the
    // next key event.
    bool foundNothing() const { return m_foundNothing; }

    // Samples Ctrl, Shift, Alt and their sides into the seen flags.
    void DoReFresh();
    // True when the key's entry in the keyboard state table is not 0 (down
    // or toggled).
    bool KeyStatus(int key) const;
    void SetKeyToggled(int key);
    // The key's entry as SetKeyToggled leaves it, then Num Lock's.
    void ReleaseKey(int key);

    const State &state() const { return m_state; }

private:
    enum class ScanOutcome { Found, ModifiersUp, Nothing };

    void resetTick();
    void detectionPass();
    ScanOutcome scan();
    bool shiftDown() const;
    bool modifierDown();
    void display();
    void paintKeys(const std::string &KeyText);
    void setNotice(const std::string &notice);
    void showReadings(int ctrl, int shift, int alt);
    void showKeyText(const std::string &text);

    const KeyTables &m_tables;
    KeyStateSource &m_keys;
    DetectionView &m_view;
    ReadKeyState m_read;

    State m_state;
    bool m_carry = false; // the next tick goes on with m_state
    bool m_foundNothing = false;
    std::string m_notice; // what the notice holds
    std::string m_shownLabel; // what the label shows
    std::array<int, 3> m_shownReadings {}; // what the reading boxes show
};

} // namespace vextrel
