#include "ui/tester/keyeventfilter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>

namespace vextrel {

KeyEventFilter::KeyEventFilter(KeyStates &states, QObject *parent)
    : QObject(parent)
    , m_states(states)
    , m_native(nativeKeyCodesOf(QGuiApplication::platformName()))
{
}

KeyEventFilter::~KeyEventFilter()
{
    remove();
}

void KeyEventFilter::install()
{
    if (m_installed || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

void KeyEventFilter::remove()
{
    if (!m_installed)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_installed = false;
}

bool KeyEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride) {
        // Accepting Qt's offer of a key press as a shortcut makes Qt deliver
        // the key instead of firing the shortcut.
        if (!m_takeKeys)
            return false;
        event->accept();
        return true;
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);

    const auto &key = static_cast<const QKeyEvent &>(*event);
    const SeenEvent seen {event,
                          type,
                          key.key(),
                          key.nativeScanCode(),
                          key.nativeVirtualKey(),
                          key.isAutoRepeat(),
                          key.timestamp()};
    // The same event again, on its way from the window to the focus widget
    // or from a widget to its parent.
    if (seen != m_lastSeen) {
        m_lastSeen = seen;
        record(key);
    }
    return m_takeKeys;
}

quint64 KeyEventFilter::physicalKey(const QKeyEvent &event)
{
    // The scan code names the key whatever Shift or Num Lock make of it;
    // where the platform gives none, the Qt key and its keypad flag do.
    if (event.nativeScanCode() != 0)
        return (quint64 {1} << 40) | event.nativeScanCode();
    const quint64 keypad = event.modifiers().testFlag(Qt::KeypadModifier) ? 1 : 0;
    return (keypad << 32) | static_cast<quint32>(event.key());
}

void KeyEventFilter::record(const QKeyEvent &event)
{
    const quint64 physical = physicalKey(event);
    const auto held = std::find_if(m_held.begin(), m_held.end(), [physical](const auto &entry) {
        return entry.first == physical;
    });
    if (event.type() == QEvent::KeyPress) {
        if (event.isAutoRepeat() && held != m_held.end()) {
            m_states.press(held->second, true);
            return;
        }
        const int code = virtualKeyOf({event.key(), event.modifiers().testFlag(Qt::KeypadModifier),
                                       event.nativeScanCode(), event.nativeVirtualKey()},
                                      m_native);
        if (code == 0)
            return; // a key the tester has no code for
        if (held != m_held.end())
            held->second = code;
        else
            m_held.emplace_back(physical, code);
        m_states.press(code, event.isAutoRepeat());
        return;
    }

    // X11 reports a held key as release and press pairs marked auto-repeat:
    // the key is still down.
    if (event.isAutoRepeat())
        return;
    if (held != m_held.end()) {
        const int code = held->second;
        m_held.erase(held);
        m_states.release(code);
        return;
    }
    // The press was not seen as this physical key (pressed before the watch
    // began, or a platform without scan codes where Shift changed the Qt
    // key): release the key's own code.
    const int code = virtualKeyOf({event.key(), event.modifiers().testFlag(Qt::KeypadModifier),
                                   event.nativeScanCode(), event.nativeVirtualKey()},
                                  m_native);
    if (code == 0)
        return;
    std::erase_if(m_held, [code](const auto &entry) { return entry.second == code; });
    m_states.release(code);
}

void releaseModifiersUp(KeyStateSource &states, Qt::KeyboardModifiers held)
{
    states.releaseModifiersUp(held.testFlag(Qt::ShiftModifier), held.testFlag(Qt::ControlModifier),
                              held.testAnyFlags(Qt::AltModifier | Qt::GroupSwitchModifier));
}

} // namespace vextrel
