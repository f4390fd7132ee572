#pragma once

#include "ui/editors/onscreenlayout.h"

#include <QWidget>

#include <array>
#include <string>

namespace vextrel {

struct KeyTables;
class LatchButton;
class ScreenKey;

// The picture of a PC keyboard that the key editors share: 105 keys
// Command1(0..104), key i standing for code index i and captioned with
// KeyCaptions[i], and the six latching modifier buttons shiftL, shiftR, CtrlL,
// CtrlR, AltL and AltR over the keys of their codes (55, 66, 68, 87, 69, 86),
// which are disabled so that those codes are chosen through the modifiers.
//
// The widget's origin is the editor's client origin: the editor places it at
// 0,0 and keeps its own controls above it. Latching a modifier disables the
// opposite button of its pair, so at most one Shift, one Ctrl and one Alt is
// latched at any time.
class OnScreenKeyboard : public QWidget
{
    Q_OBJECT
public:
    enum class Arrangement { SingleKey, KeyLock, StringKey };

    OnScreenKeyboard(const KeyTables &tables, Arrangement arrangement, QWidget *parent = nullptr);

    static const KeyboardArrangement &layoutOf(Arrangement arrangement);

    // On-screen key i (0..104) and the modifier buttons; null outside.
    ScreenKey *Command1(int i) const;
    LatchButton *modifierButton(Modifier m) const;
    // The code index of the key a modifier button stands over.
    static int modifierCode(Modifier m);
    static Modifier opposite(Modifier m);

    // The latch flags: true while the button is latched.
    bool latched(Modifier m) const { return m_latched[static_cast<std::size_t>(m)]; }
    bool ShiftLLatched() const { return latched(Modifier::ShiftL); }
    bool ShiftRLatched() const { return latched(Modifier::ShiftR); }
    bool CtrlLLatched() const { return latched(Modifier::CtrlL); }
    bool CtrlRLatched() const { return latched(Modifier::CtrlR); }
    bool AltLLatched() const { return latched(Modifier::AltL); }
    bool AltRLatched() const { return latched(Modifier::AltR); }
    bool shiftLatched() const { return ShiftLLatched() || ShiftRLatched(); }
    bool ctrlLatched() const { return CtrlLLatched() || CtrlRLatched(); }

    // The state of every opening: no flag set, all six buttons released and
    // enabled.
    void prepare();
    // Clears all six flags and shows the buttons released, without
    // notifications (closing does this).
    void clearLatches();
    // Releases one button from code without Released: the button shows up,
    // its flag is cleared and its opposite button enabled.
    void releaseQuietly(Modifier m);

    // The text shown for code index i: its MakeCodeTable name, or while Shift
    // is latched the shifted character of a name found in UnshiftedChars
    // (";" shows ":", "\" shows "|", "'" shows a double quote).
    std::string shiftedName(int codeIndex) const;

signals:
    // The user clicked on-screen key i.
    void keyClicked(int index);
    // A modifier button latched (its flag is already set and its opposite
    // disabled) or was released by the user (flag cleared, opposite enabled).
    // A release whose flag was already clear is not passed on.
    void modifierLatched(Modifier m);
    void modifierReleased(Modifier m);

private:
    void latch(Modifier m);
    void release(Modifier m);

    const KeyTables &m_tables;
    std::array<ScreenKey *, ScreenKeyCount> m_keys {};
    std::array<LatchButton *, ModifierCount> m_modifiers {};
    std::array<bool, ModifierCount> m_latched {};
};

} // namespace vextrel
