#pragma once

#include "core/status.h"
#include "core/tables.h"
#include "ui/tester/keynaming.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace vextrel {

class KeyboardLink;
class KeyButton;
class KeyEventFilter;
class KeyStateSource;
class UserDialogs;

// The grid's key buttons the tester reads the captions of and paints: key
// position p at [p - 1].
using TesterButtons = std::array<KeyButton *, KeyCount>;

// The key tester: every 10 ms it looks for a key pressed, shows its code and
// name, and paints red the grid's key buttons whose definition produces that
// key in the modifier state used (all others white). While it is open the
// keyboard's key delay is 90; closing sets it back to 1.
//
// It is modal and sits at the top left of the screen, only its upper part in
// view. It polls a KeyStateSource; with a KeyEventFilter set, it installs the
// filter while it is open and, while it is the active window, lets the filter
// take every key event once recorded, so Esc, Enter and Tab are tested like
// any other key instead of closing it or moving the focus. The user closes it
// with the close box (or the window manager's close command).
//
// A source fed by the filter changes only with a key event, so with the
// filter set Timer1 rests after a tick that read every key, found nothing and
// has nothing to carry over, and starts again with the next key event: an
// idle tester does not wake the program 100 times a second.
//
// The host opens it with exec() (or show()) and closes it with close(), which
// refuses while a key delay command is being sent: the opening one, queued as
// the window shows, or the closing one. Destroying it without closing it
// first leaves the buttons white but sends nothing.
class frmVirKey : public QDialog
{
    Q_OBJECT
public:
    // What one tick finds, and what the window keeps between ticks.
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

    frmVirKey(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs, KeyStateSource &keys,
              const TesterButtons &buttons, QWidget *parent = nullptr);
    ~frmVirKey() override;

    // The filter that feeds the key-state source from the application's key
    // events (null: the source is fed some other way, as in tests).
    void setKeyEventFilter(KeyEventFilter *filter);

    // Samples Ctrl, Shift, Alt and their sides into the seen flags.
    void DoReFresh();
    // True when the key's entry in the program's keyboard state table is not
    // 0 (down or toggled).
    bool KeyStatus(int key) const;
    // Send the key delay command with 90 and with 1. They fail when port
    // access is refused, another command is under way or a stop was asked.
    Status DelayKey();
    Status DelayKeyZERO();

    const State &state() const { return m_state; }
    // Opened and not yet closed (including while a key delay is being sent).
    bool isTesting() const { return m_phase != Phase::Closed; }
    // A key delay command of the opening or the closing is under way.
    bool isSending() const { return m_phase == Phase::Opening || m_phase == Phase::Closing; }

public slots:
    // One tick of Timer1. Processes no events: a modifier still held ends the
    // tick, and the next one carries on with what this one found.
    void tick();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    enum class Phase { Closed, Opening, Open, Closing };
    enum class ScanOutcome { Found, ModifiersUp, Nothing };

    void buildWindow();
    void runOpening();
    bool finishTesting();
    void reportKeyDelayFailure(const QString &what, const Status &status);

    void resetTick();
    void detectionPass();
    ScanOutcome scan();
    bool shiftDown() const;
    bool modifierDown();
    void display();
    void paintKeys(const std::string &KeyText);
    void paintAllWhite();
    void setNotice(const QString &notice);
    void showReadings(int ctrl, int shift, int alt);
    void showKeyText(const std::string &text);

    void SetKeyToggled(int key);
    void ReleaseKey(int key);

    void checkFocusLater();
    void checkFocus();
    void watchKeyEvents(bool watch);
    void restOrRun();

    KeyTables &m_tables;
    KeyboardLink &m_link;
    UserDialogs &m_dialogs;
    KeyStateSource &m_keys;
    ReadKeyState m_read;
    std::array<QPointer<KeyButton>, KeyCount> m_buttons;
    QPointer<KeyEventFilter> m_filter;

    QGroupBox *m_fraKeyCode = nullptr;
    QLabel *m_lblVirtualKey = nullptr;
    QLabel *m_label1 = nullptr;
    std::array<QLineEdit *, 3> m_texts {}; // Text1, Text2, Text3
    QTimer *m_timer1 = nullptr;

    Phase m_phase = Phase::Closed;
    State m_state;
    bool m_carry = false; // the next tick goes on with m_state
    bool m_foundNothing = false; // the last tick read every key and found nothing
    bool m_inTick = false;
    QString m_notice; // what Label1 holds
    QString m_shownLabel; // what lblVirtualKey shows
    std::array<int, 3> m_shownReadings {}; // what Text1..3 show
    bool m_watchingKeys = false;
    bool m_focusCheckQueued = false;
    bool m_warningShowing = false;
    bool m_applicationQuitting = false;
};

} // namespace vextrel
