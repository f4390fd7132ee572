#pragma once

#include "core/status.h"
#include "core/tables.h"
#include "tester/keydetector.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <array>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace vextrel {

class KeyboardLink;
class KeyGrid;
class KeyEventFilter;
class KeyStateSource;
class UserDialogs;

// The key tester: every 10 ms it looks for a key pressed, shows its code and
// name, and lights (red) the keys of the host's KeyGrid whose definition
// produces that key in the modifier state used (all others white). While it is open the
// keyboard's key delay is 90; closing sets it back to 1. What a tick finds
// and shows is decided by its KeyDetector; the window opens and closes,
// drives Timer1, handles the focus and paints.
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
class frmVirKey : public QDialog, private DetectionView
{
    Q_OBJECT
public:
    // What one tick finds, and what the window keeps between ticks.
    using State = KeyDetector::State;

    frmVirKey(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs, KeyStateSource &keys,
              KeyGrid &grid, QWidget *parent = nullptr);
    ~frmVirKey() override;

    // The filter that feeds the key-state source from the application's key
    // events (null: the source is fed some other way, as in tests).
    void setKeyEventFilter(KeyEventFilter *filter);

    // Samples Ctrl, Shift, Alt and their sides into the seen flags.
    void DoReFresh() { m_detector.DoReFresh(); }
    // True when the key's entry in the program's keyboard state table is not
    // 0 (down or toggled).
    bool KeyStatus(int key) const { return m_detector.KeyStatus(key); }
    // Send the key delay command with 90 and with 1. They fail when port
    // access is refused, another command is under way or a stop was asked.
    Status DelayKey();
    Status DelayKeyZERO();

    const State &state() const { return m_detector.state(); }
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

    void buildWindow();
    void runOpening();
    bool finishTesting();
    void reportKeyDelayFailure(const QString &what, const Status &status);
    void paintAllWhite();

    // What the detection shows, through this window.
    bool detecting() const override { return m_phase == Phase::Open; }
    void followSystemModifiers() override;
    void showNotice(const std::string &notice) override;
    void showReadings(const std::array<int, 3> &readings) override;
    void showKeyText(const std::string &shown) override;
    std::string shownCaption(int position) const override;
    void lightKeys(const std::vector<int> &lit) override;

    void checkFocusLater();
    void checkFocus();
    void watchKeyEvents(bool watch);
    void restOrRun();

    KeyboardLink &m_link;
    UserDialogs &m_dialogs;
    KeyStateSource &m_keys;
    QPointer<KeyGrid> m_grid; // the host's, which may go first
    QPointer<KeyEventFilter> m_filter;
    KeyDetector m_detector;

    QGroupBox *m_fraKeyCode = nullptr;
    QLabel *m_lblVirtualKey = nullptr;
    QLabel *m_label1 = nullptr;
    std::array<QLineEdit *, 3> m_texts {}; // Text1, Text2, Text3
    QTimer *m_timer1 = nullptr;

    Phase m_phase = Phase::Closed;
    bool m_inTick = false;
    bool m_watchingKeys = false;
    bool m_focusCheckQueued = false;
    bool m_warningShowing = false;
    bool m_applicationQuitting = false;
};

} // namespace vextrel
