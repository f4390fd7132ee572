#include "ui/tester/frmvirkey.h"

#include "link/keyboardlink.h"
#include "tester/keystate.h"
#include "ui/common/classicstyle.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/common/twips.h"
#include "ui/tester/keyeventfilter.h"
#include "ui/widgets/keygrid.h"
#include "ui/widgets/userdialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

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

} // namespace

frmVirKey::frmVirKey(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                     KeyStateSource &keys, KeyGrid &grid, QWidget *parent)
    : QDialog(parent)
    , m_link(link)
    , m_dialogs(dialogs)
    , m_keys(keys)
    , m_grid(&grid)
    , m_detector(tables, keys, *this)
{
    useWindowFont(this);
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
    setDisplayColours(m_lblVirtualKey, QColor(0, 192, 0));
    m_lblVirtualKey->setFont(classicFont(13.5, true));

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
    m_detector.begin();
    const Status status = DelayKey();
    if (!status)
        reportKeyDelayFailure(
            tr("The key delay was not set to %1 for the key tester.").arg(DelayWhileTesting),
            status);
    m_detector.settleKeyboardState();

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
    m_detector.end();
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

// ---- The tick ----

void frmVirKey::tick()
{
    if (m_phase != Phase::Open || m_inTick)
        return;
    m_inTick = true;
    m_detector.tick();
    m_inTick = false;
    restOrRun();
}

void frmVirKey::followSystemModifiers()
{
    releaseModifiersUp(m_keys, QGuiApplication::queryKeyboardModifiers());
}

void frmVirKey::showNotice(const std::string &notice)
{
    m_label1->setText(latin1Text(notice));
}

void frmVirKey::showReadings(const std::array<int, 3> &readings)
{
    for (std::size_t k = 0; k < readings.size(); ++k) {
        const QString reading = QString::number(readings[k]);
        if (m_texts[k]->text() != reading)
            m_texts[k]->setText(reading);
    }
}

void frmVirKey::showKeyText(const std::string &shown)
{
    m_lblVirtualKey->setText(latin1Text(shown));
}

std::string frmVirKey::shownCaption(int position) const
{
    return m_grid ? latin1Bytes(m_grid->shownKeyCaption(position)) : std::string();
}

void frmVirKey::lightKeys(const std::vector<int> &lit)
{
    if (m_grid)
        m_grid->lightKeys(lit);
}

void frmVirKey::paintAllWhite()
{
    if (m_grid)
        m_grid->unlightKeys();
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
    const bool run = !m_filter || !m_detector.foundNothing();
    if (run && !m_timer1->isActive())
        m_timer1->start();
    else if (!run && m_timer1->isActive())
        m_timer1->stop();
}

} // namespace vextrel
