#pragma once

#include "tester/keystate.h"
#include "ui/tester/virtualkey.h"

#include <QEvent>
#include <QObject>

#include <utility>
#include <vector>

class QKeyEvent;

namespace vextrel {

// Watches every key event of the application and keeps KeyStates up to date
// by virtual key code: the key tester's view of the keyboard. It counts each
// key event once, although Qt shows it to the window, then to the focus
// widget and its parents. A key press that fires a shortcut never arrives as
// a key event, unless the filter takes the keys (setTakeKeys). Auto-repeat
// releases are ignored (the key stays down); a key is released under the
// code it was pressed with, so "!" typed as Shift+1 and released after Shift
// still releases the 1 key.
class KeyEventFilter : public QObject
{
    Q_OBJECT
public:
    explicit KeyEventFilter(KeyStates &states, QObject *parent = nullptr);
    ~KeyEventFilter() override;

    // Starts and stops watching the application's key events.
    void install();
    void remove();

    // How the native codes of the events are read; by default that of the
    // platform the application runs on.
    void setNativeKeyCodes(NativeKeyCodes native) { m_native = native; }
    NativeKeyCodes nativeKeyCodes() const { return m_native; }

    // While on, key events end here once recorded: no widget sees them and no
    // shortcut fires, so Esc, Enter and Tab can be tried like any other key.
    void setTakeKeys(bool take) { m_takeKeys = take; }
    bool takesKeys() const { return m_takeKeys; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What tells one key event from the next: the same event object with the
    // same content is the same event delivered to another receiver.
    struct SeenEvent
    {
        const QEvent *event = nullptr;
        QEvent::Type type = QEvent::None;
        int key = 0;
        quint32 nativeScanCode = 0;
        quint32 nativeVirtualKey = 0;
        bool autoRepeat = false;
        quint64 timestamp = 0;
        bool operator==(const SeenEvent &) const = default;
    };

    void record(const QKeyEvent &event);
    static quint64 physicalKey(const QKeyEvent &event);

    KeyStates &m_states;
    NativeKeyCodes m_native;
    bool m_takeKeys = false;
    bool m_installed = false;
    SeenEvent m_lastSeen;
    // The code each key still held was pressed with, by physical key.
    std::vector<std::pair<quint64, int>> m_held;
};

// Releases in states the kinds of modifier that held does not hold (AltGr
// counts as Alt). The key tester passes QGuiApplication::queryKeyboardModifiers()
// so that a modifier let go unseen does not stay down.
void releaseModifiersUp(KeyStateSource &states, Qt::KeyboardModifiers held);

} // namespace vextrel
