#include "ui/tester/frmvirkey.h"

#include "link/keyboardlink.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/common/twips.h"
#include "ui/main/keybutton.h"
#include "ui/main/userdialogs.h"
#include "ui/tester/keyeventfilter.h"
#include "ui/tester/keystate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

namespace vextrel {

namespace {

constexpr int TickMs = 10;
constexpr int DelayWhileTesting = 90;
constexpr int DelayAfterTesting = 1;

// The window is 4320 twips wide and 1785 high with its title bar and border
// (405 twips on a classic desktop), so the client area shows the frame and
// hides the three reading boxes below it.
constexpr int ClientWidth = 4320;
constexpr int ClientHeight = 1785 - 405;
constexpr int PlaceLeft = 100;
constexpr int PlaceTop = 100;
constexpr int ReadingsTop = 1560;

// Detection passes before the scan: the first and up to four repeats.
constexpr int MaxRetries = 3;
constexpr int SamplesPerPass = 101;
constexpr int ScanFirst = 33;
constexpr int ScanLast = 256;
// A tick ends after this many keys found by the scan, whatever the source
// reads; a real keyboard never gets near it (each key is found once).
constexpr int MaxScansPerTick = ScanLast + 1;

const QColor KeyWhite(255, 255, 255);
const QColor KeyRed(255, 0, 0);

// A label shows "&&" as one ampersand; a lone "&" marks a mnemonic and is
// not shown.
QString labelShown(const std::string &text)
{
    const QString raw = latin1Text(text);
    QString shown;
    shown.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == QLatin1Char('&')) {
            if (i + 1 < raw.size() && raw.at(i + 1) == QLatin1Char('&'))
                ++i;
            else
                continue;
        }
        shown += raw.at(i);
    }
    return shown;
}

} // namespace

frmVirKey::frmVirKey(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                     KeyStateSource &keys, const TesterButtons &buttons, QWidget *parent)
    : QDialog(parent)
    , m_tables(tables)
    , m_link(link)
    , m_dialogs(dialogs)
    , m_keys(keys)
    , m_read([&keys](int code) { return keys.GetAsyncKeyState(code); })
{
    for (std::size_t i = 0; i < buttons.size(); ++i)
        m_buttons[i] = buttons[i];
    buildWindow();

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(TickMs);
    connect(m_timer1, &QTimer::timeout, this, &frmVirKey::tick);

    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state != Qt::ApplicationActive)
                        checkFocusLater();
                });
        // Once the main loop has ended a message box can no longer be seen.
        connect(application, &QCoreApplication::aboutToQuit, this,
                [this] { m_applicationQuitting = true; });
    }
}

frmVirKey::~frmVirKey()
{
    m_timer1->stop();
    watchKeyEvents(false);
    if (m_phase != Phase::Closed)
        paintAllWhite();
    if (m_filter) {
        m_filter->setTakeKeys(false);
        m_filter->remove();
    }
}

void frmVirKey::buildWindow()
{
    setObjectName(QStringLiteral("frmVirKey"));
    setWindowTitle(QStringLiteral("Test Virtual key codes"));
    // Fixed single border: a close box, no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(twipsSize(ClientWidth, ClientHeight));
    // Placed, not centred over the main window.
    move(fromTwips(PlaceLeft), fromTwips(PlaceTop));

    m_fraKeyCode = new QGroupBox(QStringLiteral("Key code (Hex) && character"), this);
    m_fraKeyCode->setObjectName(QStringLiteral("fraKeyCode"));
    m_fraKeyCode->setGeometry(twipsRect(120, 0, 4095, 1080));

    m_lblVirtualKey = new QLabel(m_fraKeyCode);
    m_lblVirtualKey->setObjectName(QStringLiteral("lblVirtualKey"));
    m_lblVirtualKey->setGeometry(twipsRect(240, 240, 3615, 525));
    m_lblVirtualKey->setTextFormat(Qt::PlainText);
    m_lblVirtualKey->setAlignment(Qt::AlignCenter);
    m_lblVirtualKey->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_lblVirtualKey->setLineWidth(1);
    m_lblVirtualKey->setAutoFillBackground(true);
    QPalette display = m_lblVirtualKey->palette();
    display.setColor(QPalette::Window, Qt::black);
    display.setColor(QPalette::WindowText, QColor(0, 192, 0));
    m_lblVirtualKey->setPalette(display);
    QFont displayFont(QStringLiteral("MS Sans Serif"));
    displayFont.setPointSizeF(13.5);
    displayFont.setBold(true);
    m_lblVirtualKey->setFont(displayFont);

    m_label1 = new QLabel(m_fraKeyCode);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->hide();

    // The scan's last Ctrl, Shift and Alt readings, out of view.
    for (int k = 0; k < 3; ++k) {
        auto *box = new QLineEdit(QStringLiteral("0"), this);
        box->setObjectName(QStringLiteral("Text%1").arg(k + 1));
        box->setGeometry(twipsRect(120 + 1200 * k, ReadingsTop, 1095, 285));
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        m_texts[static_cast<std::size_t>(k)] = box;
    }
}

void frmVirKey::setKeyEventFilter(KeyEventFilter *filter)
{
    if (m_filter && m_filter != filter) {
        m_filter->setTakeKeys(false);
        m_filter->remove();
    }
    m_filter = filter;
    if (m_filter && m_phase != Phase::Closed) {
        m_filter->install();
        m_filter->setTakeKeys(isActiveWindow());
        // Ahead of the filter, which may take the key.
        watchKeyEvents(false);
        watchKeyEvents(true);
    }
}

// ---- Opening and closing ----

void frmVirKey::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_phase != Phase::Closed)
        return;
    m_phase = Phase::Opening;
    move(fromTwips(PlaceLeft), fromTwips(PlaceTop));
    if (m_filter) {
        m_filter->install();
        m_filter->setTakeKeys(isActiveWindow());
    }
    watchKeyEvents(true);
    // The key delay command waits with events flowing: sent from the event
    // loop, once the window is on the screen, never from inside the showing.
    QMetaObject::invokeMethod(this, &frmVirKey::runOpening, Qt::QueuedConnection);
}

void frmVirKey::runOpening()
{
    if (m_phase != Phase::Opening)
        return;
    // Only the success of the system's version query counts, and here it
    // always succeeds.
    m_state = State {};
    m_state.VersionResult = 1;
    m_carry = false;
    setNotice({});
    showKeyText({});
    // What was pressed before the tester opened is not what the user tests.
    m_keys.releaseAll();
    for (int code = 0; code < 256; ++code)
        m_keys.GetAsyncKeyState(code);

    const Status status = DelayKey();
    if (!status)
        reportKeyDelayFailure(
            tr("The key delay was not set to %1 for the key tester.").arg(DelayWhileTesting),
            status);
    if (KeyStatus(vk::Shift))
        ReleaseKey(vk::Shift);
    if (!KeyStatus(vk::NumLock))
        SetKeyToggled(vk::NumLock);

    m_phase = Phase::Open;
    m_timer1->start();
}

void frmVirKey::closeEvent(QCloseEvent *event)
{
    if (isSending()) {
        event->ignore();
        return;
    }
    if (!isVisible()) {
        // Closed by the host after its modal loop ended some other way.
        finishTesting();
        event->accept();
        return;
    }
    QDialog::closeEvent(event); // rejects, which ends in done()
}

void frmVirKey::done(int result)
{
    if (!finishTesting())
        return;
    QDialog::done(result);
}

// White buttons, no timer, key delay 1. False while a key delay command is
// under way: the window then stays open.
bool frmVirKey::finishTesting()
{
    if (isSending())
        return false;
    if (m_phase == Phase::Closed)
        return true;
    m_phase = Phase::Closing;
    paintAllWhite();
    m_timer1->stop();
    watchKeyEvents(false);
    m_carry = false;
    if (m_filter) {
        m_filter->setTakeKeys(false);
        m_filter->remove();
    }
    const Status status = DelayKeyZERO();
    if (!status)
        reportKeyDelayFailure(tr("The key delay was not set back to %1 when the key tester "
                                 "closed. Set it with KeyDelaytime.")
                                  .arg(DelayAfterTesting),
                              status);
    m_phase = Phase::Closed;
    return true;
}

Status frmVirKey::DelayKey()
{
    return m_link.sendKeyDelay(DelayWhileTesting);
}

Status frmVirKey::DelayKeyZERO()
{
    return m_link.sendKeyDelay(DelayAfterTesting);
}

void frmVirKey::reportKeyDelayFailure(const QString &what, const Status &status)
{
    const QString text = QStringLiteral("%1\n\n%2").arg(what, statusText(status));
    if (m_applicationQuitting) {
        // No message box can show once the main loop has ended.
        qWarning().noquote() << text;
        return;
    }
    m_dialogs.error(this, programTitle(), text);
}

// ---- The keyboard state table ----

bool frmVirKey::KeyStatus(int key) const
{
    if (key < 0 || key > 255)
        return false;
    return m_keys.GetKeyboardState()[static_cast<std::size_t>(key)] != 0;
}

void frmVirKey::SetKeyToggled(int key)
{
    if (key < 0 || key > 255)
        return;
    KeyboardState table = m_keys.GetKeyboardState();
    if (m_state.VersionResult == 1) {
        table[static_cast<std::size_t>(key)] = KeyStateToggled;
        m_keys.SetKeyboardState(table);
    }
}

// The key's entry as SetKeyToggled leaves it, then Num Lock's.
void frmVirKey::ReleaseKey(int key)
{
    if (key < 0 || key > 255)
        return;
    SetKeyToggled(key);
    SetKeyToggled(vk::NumLock);
}

// The table's Shift entry may hold 1 after ReleaseKey: only its down bit
// says that Shift is held.
bool frmVirKey::shiftDown() const
{
    return (m_keys.GetKeyboardState()[vk::Shift] & KeyStateDown) != 0;
}

// ---- The tick ----

void frmVirKey::DoReFresh()
{
    sampleModifiers(m_state.seen, m_read);
}

void frmVirKey::resetTick()
{
    m_state.KeyText.clear();
    m_state.match = {};
    m_state.seen = {};
    m_state.ShiftUsed = false;
    m_state.retries = 0;
}

void frmVirKey::tick()
{
    if (m_phase != Phase::Open || m_inTick)
        return;
    m_inTick = true;
    struct Leave
    {
        frmVirKey &window;
        ~Leave()
        {
            window.m_inTick = false;
            window.restOrRun();
        }
    } leave {*this};

    // A modifier let go while another program had the focus never reports
    // its release; the system knows. (Asking it is a round trip to the
    // display server, so only when there is something to release.)
    const KeyboardState table = m_keys.GetKeyboardState();
    if (((table[vk::Shift] | table[vk::Ctrl] | table[vk::Alt]) & KeyStateDown) != 0)
        releaseModifiersUp(m_keys, QGuiApplication::queryKeyboardModifiers());

    if (!m_carry)
        resetTick();
    m_carry = false;
    m_foundNothing = false;

    bool toDisplay = false;
    if (!m_notice.isEmpty()) {
        setNotice({});
        toDisplay = true;
    }
    int scans = 0;
    while (!toDisplay) {
        detectionPass();
        if (!m_state.KeyText.empty())
            break;
        if (m_state.retries <= MaxRetries) {
            ++m_state.retries;
            continue;
        }
        if (++scans > MaxScansPerTick)
            return;
        const ScanOutcome outcome = scan();
        if (outcome == ScanOutcome::Nothing) {
            // A modifier still held left its notice: what this tick saw
            // waits for its release.
            m_carry = !m_notice.isEmpty();
            m_foundNothing = !m_carry;
            return;
        }
        if (outcome == ScanOutcome::ModifiersUp) {
            setNotice({});
            break;
        }
        // A key found by the scan: its own text, or through the special key
        // search by ScanVk.
        const bool shift = shiftDown();
        const ScannedKeyText scanned = scannedKeyText(m_state.ScanVk, shift);
        if (scanned.ShiftUsed)
            m_state.ShiftUsed = true;
        if (!scanned.text.empty()) {
            m_state.KeyText = scanned.text;
            break;
        }
    }
    display();
}

// DoReFresh 101 times, then the special key search.
void frmVirKey::detectionPass()
{
    for (int sample = 0; sample < SamplesPerPass; ++sample)
        DoReFresh();
    if (const SpecialKey *row = findSpecialKey(m_read, m_state.ScanVk)) {
        m_state.KeyText = row->text;
        if (row->code == vk::NumLock)
            SetKeyToggled(vk::NumLock);
    }
    m_state.ScanVk = 0;
}

frmVirKey::ScanOutcome frmVirKey::scan()
{
    for (m_state.ScanVk = ScanFirst; m_state.ScanVk <= ScanLast; ++m_state.ScanVk) {
        if (m_keys.GetAsyncKeyState(m_state.ScanVk) == KeyNewlyPressed)
            return ScanOutcome::Found;
        const int ctrl = m_keys.GetAsyncKeyState(vk::Ctrl);
        const int shift = m_keys.GetAsyncKeyState(vk::Shift);
        const int alt = m_keys.GetAsyncKeyState(vk::Alt);
        showReadings(ctrl, shift, alt);
        if (ctrl != 0)
            setNotice(QStringLiteral("Press Ctrl"));
        if (shift != 0)
            setNotice(QStringLiteral("Press Shift"));
        if (alt != 0)
            setNotice(QStringLiteral("Press Alt"));
        if (ctrl == 0 && shift == 0 && alt == 0 && m_state.seen.any())
            return ScanOutcome::ModifiersUp;
    }
    m_state.ScanVk = ScanLast;
    return ScanOutcome::Nothing;
}

bool frmVirKey::modifierDown()
{
    // All three are read, as each reading clears that key's pressed bit.
    const bool ctrl = m_keys.GetAsyncKeyState(vk::Ctrl) != 0;
    const bool shift = m_keys.GetAsyncKeyState(vk::Shift) != 0;
    const bool alt = m_keys.GetAsyncKeyState(vk::Alt) != 0;
    return ctrl || shift || alt;
}

void frmVirKey::display()
{
    // Closed from inside the tick: the buttons stay white.
    if (m_phase != Phase::Open)
        return;
    setNotice({});
    if (modifierDown()) {
        // Shown once Ctrl, Shift and Alt are all up, by a later tick.
        m_carry = true;
        return;
    }
    m_state.match = attrMatchPair(m_state.seen);
    // Nothing found and no modifier seen: nothing to show, nothing to paint.
    if (m_state.KeyText.empty() && !m_state.seen.any())
        return;

    std::string shown = m_state.KeyText;
    if (m_state.KeyText.empty()) {
        m_state.KeyText = modifierText(m_state.seen);
        m_state.ScanVk = 0;
    }
    const std::string name = KeyName(m_state.KeyText);
    paintKeys(m_state.KeyText);
    if (isModifierName(name))
        shown = name;
    showKeyText(shown);
    if (m_state.ShiftUsed)
        ReleaseKey(vk::Shift);
}

void frmVirKey::paintKeys(const std::string &KeyText)
{
    std::array<ShownKey, KeyCount> keys;
    for (int p = 1; p <= KeyCount; ++p) {
        ShownKey &key = keys[static_cast<std::size_t>(p - 1)];
        if (const KeyButton *button = m_buttons[static_cast<std::size_t>(p - 1)])
            key.caption = button->shownText().toLatin1().toStdString();
        key.attrIndex = m_tables.KeyTable[static_cast<std::size_t>(p)].AttrIndex;
    }
    const std::vector<int> lit = keysToLight(keys, KeyText, m_state.match);
    for (int p = 1; p <= KeyCount; ++p) {
        KeyButton *button = m_buttons[static_cast<std::size_t>(p - 1)];
        if (!button)
            continue;
        const QColor colour = std::binary_search(lit.begin(), lit.end(), p) ? KeyRed : KeyWhite;
        if (button->background() != colour)
            button->setBackground(colour);
    }
}

void frmVirKey::paintAllWhite()
{
    for (KeyButton *button : m_buttons) {
        if (button && button->background() != KeyWhite)
            button->setBackground(KeyWhite);
    }
}

void frmVirKey::setNotice(const QString &notice)
{
    if (notice == m_notice)
        return;
    m_notice = notice;
    m_label1->setText(notice);
}

// The boxes change only when a reading does, not once per code scanned.
void frmVirKey::showReadings(int ctrl, int shift, int alt)
{
    const std::array<int, 3> readings {ctrl, shift, alt};
    for (std::size_t k = 0; k < readings.size(); ++k) {
        if (readings[k] != m_shownReadings[k]) {
            m_shownReadings[k] = readings[k];
            m_texts[k]->setText(QString::number(readings[k]));
        }
    }
}

void frmVirKey::showKeyText(const std::string &text)
{
    const QString shown = labelShown(text);
    if (shown == m_shownLabel)
        return;
    m_shownLabel = shown;
    m_lblVirtualKey->setText(shown);
}

// ---- Focus ----

bool frmVirKey::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (m_filter && m_phase != Phase::Closed)
            m_filter->setTakeKeys(true);
        break;
    case QEvent::WindowDeactivate:
        // Keys go to whatever window is active now (a message box must get
        // its Enter and Esc).
        if (m_filter)
            m_filter->setTakeKeys(false);
        checkFocusLater();
        break;
    default:
        break;
    }
    return QDialog::event(event);
}

void frmVirKey::checkFocusLater()
{
    if (m_focusCheckQueued || m_phase == Phase::Closed)
        return;
    m_focusCheckQueued = true;
    QMetaObject::invokeMethod(this, &frmVirKey::checkFocus, Qt::QueuedConnection);
}

// The focus left the program: keys let go from now on are never seen, so
// every key counts as up, and the user is warned, once, not for the focus
// moving to a window of the program's own (the warning itself among them).
void frmVirKey::checkFocus()
{
    m_focusCheckQueued = false;
    if (m_phase == Phase::Closed || QApplication::activeWindow() != nullptr)
        return;
    m_keys.releaseAll();
    if (m_warningShowing)
        return;
    m_warningShowing = true;
    m_dialogs.warning(this, programTitle(), QStringLiteral("warning"));
    m_warningShowing = false;
}

// ---- Resting while idle ----

void frmVirKey::watchKeyEvents(bool watch)
{
    if (watch == m_watchingKeys || !QCoreApplication::instance())
        return;
    m_watchingKeys = watch;
    if (watch)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool frmVirKey::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && m_phase == Phase::Open
        && !m_timer1->isActive())
        m_timer1->start();
    return QDialog::eventFilter(watched, event);
}

// After a tick: the timer rests once a tick has read every key and found
// nothing (a tick that found a key may have left other presses unread), and
// always runs when the source is not fed by key events.
void frmVirKey::restOrRun()
{
    if (m_phase != Phase::Open)
        return;
    const bool run = !m_filter || !m_foundNothing;
    if (run && !m_timer1->isActive())
        m_timer1->start();
    else if (!run && m_timer1->isActive())
        m_timer1->stop();
}

} // namespace vextrel
