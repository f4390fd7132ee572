/*
 * Base dialog shared by the editors. It builds the on-screen keyboard, title, frame and position
 * label from a Window description, and subclasses add their buttons with commandButton and
 * setCommands. openFor and setSetKey choose the position, and the first show runs prepare, which
 * calls the subclass's opening hook. OK and Set go through finish, which stores, may send with
 * program, and closes through done; done calls closing and emits closed. While m_sending is set,
 * closing, cancelling and further commands are refused. A program-wide clock lets eventFilter drop
 * a click that follows the opening press too closely.
 */
#include "ui/editors/editorwindow.h"
#include "ui/widgets/keygrid.h"

#include "core/programallscope.h"
#include "ui/common/centerform.h"
#include "ui/common/classicstyle.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/common/twips.h"
#include "ui/widgets/userdialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QToolButton>

namespace vextrel {

namespace {

// Size of every command button in twips, converted by twipsRect.
constexpr int ButtonWidth = 735;
constexpr int ButtonHeight = 615;

// A double-click event counts as a press, so the second press of a double click also updates the
// clock and the watch in eventFilter.
bool isPress(const QEvent *event)
{
    return event->type() == QEvent::MouseButtonPress
        || event->type() == QEvent::MouseButtonDblClick;
}

// The time of the last pointer press anywhere in the program, read when an
// editor opens. One for the whole program, watching from the first editor on.
class LastPress : public QObject
{
public:
    static LastPress &instance()
    {
        // Owned by the application; a program that makes a new application
        // gets a new clock.
        static QPointer<LastPress> clock;
        // The QPointer turns null once the application destroys the clock, so the next call builds
        // and installs a fresh one.
        if (!clock) {
            clock = new LastPress;
            clock->setParent(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(clock);
        }
        return *clock;
    }
    std::optional<quint64> time() const { return m_time; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only pressed events, never synthesised ones from touch, count.
        if (isPress(event))
            m_time = static_cast<QMouseEvent *>(event)->timestamp();
        // Returns false: the clock only records and never swallows an event.
        return false;
    }

private:
    // Stays empty until the first press is seen; prepare copies it at each opening.
    std::optional<quint64> m_time;
};

} // namespace

EditorWindow::EditorWindow(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                           const Window &window, QWidget *parent)
    : QDialog(parent)
    , m_tables(tables)
    , m_link(link)
    , m_dialogs(dialogs)
    , m_newPositionWhileOpen(window.newPositionWhileOpen)
    , m_offWithoutPosition(window.offWithoutPosition)
{
    setObjectName(QString::fromLatin1(window.name));
    useWindowFont(this);
    setWindowTitle(QString::fromLatin1(window.caption));
    // Fixed single border: a close box but no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowModality(window.modality);
    // The Window's size is in twips, like every place and size in it.
    setFixedSize(twipsSize(window.size.width(), window.size.height()));

    // First, so that everything else lies above it.
    m_keyboard = new OnScreenKeyboard(tables, window.arrangement, this);
    m_keyboard->move(0, 0);

    m_label2 = new QLabel(QString::fromLatin1(window.title), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setTextFormat(Qt::PlainText);
    m_label2->setFont(classicFont(18, true));
    m_label2->move(fromTwips(window.titleAt.x()), fromTwips(window.titleAt.y()));
    m_label2->adjustSize();

    m_frame1 = new QGroupBox(QString::fromLatin1(window.frameTitle), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    const QRect &place = window.frame;
    m_frame1->setGeometry(twipsRect(place.x(), place.y(), place.width(), place.height()));

    // Beside the layout's own controls, in space it leaves free.
    m_positionLabel = new QLabel(m_frame1);
    m_positionLabel->setObjectName(QStringLiteral("positionLabel"));
    m_positionLabel->setTextFormat(Qt::PlainText);
    m_positionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_positionLabel->setFont(classicFont(9.75, true));
    const QRect &label = window.positionPlace;
    m_positionLabel->setGeometry(twipsRect(label.x(), label.y(), label.width(), label.height()));
    // Makes sure the clock exists before any opening, so the press that opens this editor is
    // already recorded when prepare reads it.
    LastPress::instance();
}

EditorWindow::~EditorWindow() = default;

// Makes one fixed-size command button at left and top (in twips) inside parent, with a standard
// icon above the caption and a grey face. Connecting it is left to setCommands or the caller.
QToolButton *EditorWindow::commandButton(const char *name, const QString &caption,
                                         const QString &tip, QStyle::StandardPixmap icon, int left,
                                         int top, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolTip(tip);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setGeometry(twipsRect(left, top, ButtonWidth, ButtonHeight));
    button->setFocusPolicy(Qt::StrongFocus);
    setFixedFace(button, QColor(192, 192, 192), {QPalette::Button});
    button->setAutoFillBackground(true);
    return button;
}

// OK, Set and the others go into m_workButtons, which updateControls enables and disables
// together. Cancel is kept apart so it stays usable except during a send, and it goes to reject,
// which ends in done.
void EditorWindow::setCommands(QToolButton *ok, QToolButton *set, QToolButton *cancelButton,
                               std::initializer_list<QToolButton *> others)
{
    m_workButtons = {ok, set};
    m_workButtons.insert(m_workButtons.end(), others);
    m_cancelButton = cancelButton;
    connect(ok, &QToolButton::clicked, this, &EditorWindow::okClicked);
    connect(set, &QToolButton::clicked, this, &EditorWindow::setClicked);
    connect(cancelButton, &QToolButton::clicked, this, &EditorWindow::reject);
}

bool EditorWindow::setSetKey(int position)
{
    if (m_sending || !positionInRange(position))
        return false;
    // An editor that keeps its position while open refuses a new one once it is prepared or
    // visible.
    if (!m_newPositionWhileOpen && (m_prepared || isVisible()))
        return false;
    m_setKey = position;
    showPosition();
    return true;
}

QString EditorWindow::positionName(int position) const
{
    return vextrel::positionName({GridPosition::Kind::Key, position});
}

QString EditorWindow::positionText() const
{
    // With no position held, the text is empty, which clears both the label and the accessible
    // description.
    return positionInRange(m_setKey) ? positionName(m_setKey) : QString();
}

void EditorWindow::showPosition()
{
    const QString text = positionText();
    m_positionLabel->setText(text);
    setAccessibleDescription(text);
}

// An open editor either takes the new position (where that is allowed) or accepts only its own
// position again, and is then brought to the front. For example, with newPositionWhileOpen false
// and position 12 held, opening for 12 raises the window and opening for 13 returns false. A
// closed editor shows only if the position was accepted.
bool EditorWindow::openFor(int position)
{
    if (isVisible()) {
        if (m_newPositionWhileOpen ? !setSetKey(position) : position != m_setKey)
            return false;
        raise();
        activateWindow();
        return true;
    }
    if (!setSetKey(position))
        return false;
    show();
    return true;
}

bool EditorWindow::holdsPosition() const
{
    return positionInRange(m_setKey);
}

// True while a Program All run is using these tables; finish and updateControls block storing and
// editing then.
bool EditorWindow::runInProgress() const
{
    return ProgramAllScope::running(m_tables);
}

void EditorWindow::runStateChanged()
{
    updateControls();
}

bool EditorWindow::cancel()
{
    // Refused during a send, since done would refuse to close anyway.
    if (m_sending)
        return false;
    reject();
    return true;
}

void EditorWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // m_prepared stays true until done, so showing an editor that is already prepared does not
    // reset it.
    if (!m_prepared)
        prepare();
}

// Every opening starts afresh, centred, with nothing latched.
void EditorWindow::prepare()
{
    m_prepared = true;
    // Snapshot of the last press before this opening; eventFilter compares the first press inside
    // the window with it.
    m_pressBeforeOpening = LastPress::instance().time();
    m_droppingClick = false;
    if (!m_watchingFirstPress) {
        m_watchingFirstPress = true;
        // Ahead of the clock's filter, which was installed earlier.
        QCoreApplication::instance()->installEventFilter(this);
    }
    m_stored = false;
    CenterForm(this);
    m_keyboard->prepare();
    // opening runs after the keyboard is reset and before updateControls, so the subclass's state
    // decides what is enabled.
    opening();
    updateControls();
}

void EditorWindow::okClicked()
{
    finish(false);
}

void EditorWindow::setClicked()
{
    finish(true);
}

// Without a position an error is shown, and finish then closes the window as accepted with nothing
// stored.
bool EditorWindow::readyToStore()
{
    if (holdsPosition())
        return true;
    m_dialogs.error(this, programTitle(),
                    tr("No position was chosen for this editor; nothing was stored."));
    return false;
}

// OK and Set store; Set then sends. The position counts as stored before the
// first byte goes out, so that whatever happens during the waits the tables
// hold what the keyboard is being sent.
void EditorWindow::finish(bool programNow)
{
    // While a send or a Program All run is in progress, nothing happens, not even closing.
    if (m_sending || runInProgress())
        return;
    // The dialogs, signals and send can run slots or event loops that delete this window; alive
    // then turns null and every later step is skipped.
    QPointer<EditorWindow> alive(this);
    if (readyToStore()) {
        const int position = m_setKey;
        storeDefinition(position);
        // Set before the signal, so done reports the definition as stored.
        m_stored = true;
        emit definitionStored(position);
        if (alive && programNow) {
            // The waits between the bytes keep events flowing: nothing here
            // may start a second command or close the window meanwhile.
            m_sending = true;
            updateControls();
            const Status status = program(position);
            if (!alive)
                return;
            m_sending = false;
            updateControls();
            emit definitionSent(position);
            // The error comes after the send ends, and the window still closes as accepted when
            // programming failed.
            if (!status)
                m_dialogs.error(
                    this, programTitle(),
                    QStringLiteral("%1\n\n%2").arg(notProgrammedText(), statusText(status)));
        }
    }
    if (!alive)
        return;
    done(QDialog::Accepted);
}

void EditorWindow::updateControls()
{
    // For example, an editor with offWithoutPosition and no position gets its keyboard and work
    // buttons disabled, while Cancel stays enabled.
    const bool blocked = m_sending || runInProgress() || (m_offWithoutPosition && !holdsPosition());
    m_keyboard->setEnabled(!blocked);
    for (QToolButton *button : m_workButtons)
        button->setEnabled(!blocked);
    if (m_cancelButton)
        m_cancelButton->setEnabled(!m_sending);
}

// Swallows the first click in this window when its press falls within the double-click interval
// after the last press before opening. With an interval of 400 ms and a last press at 1000, a
// press at 1250 is dropped together with its double-click and release, while a press at 1500
// passes and ends the watch. Events aimed at other windows always pass.
bool EditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (!m_watchingFirstPress || (!isPress(event) && !release) || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    if (widget != this && !isAncestorOf(widget))
        return QDialog::eventFilter(watched, event);
    if (m_droppingClick) {
        // The double-click event after the dropped press goes too; the
        // release ends the click and the watch.
        if (release)
            stopWatching();
        return true;
    }
    // A release with no dropped press passes and leaves the watch running for the next press.
    if (release)
        return QDialog::eventFilter(watched, event);
    const quint64 time = static_cast<QMouseEvent *>(event)->timestamp();
    const auto interval
        = static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    // Checking time first keeps the unsigned subtraction from wrapping when the timestamp is older
    // than the snapshot.
    if (m_pressBeforeOpening && time >= *m_pressBeforeOpening
        && time - *m_pressBeforeOpening < interval) {
        m_droppingClick = true;
        return true;
    }
    stopWatching();
    return QDialog::eventFilter(watched, event);
}

// Removes the filter; the next prepare installs it again.
void EditorWindow::stopWatching()
{
    m_watchingFirstPress = false;
    m_droppingClick = false;
    QCoreApplication::instance()->removeEventFilter(this);
}

void EditorWindow::closeEvent(QCloseEvent *event)
{
    if (m_sending) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Every way of closing ends here. It is refused while sending. wasOpen keeps closed from being
// emitted for a window that was never prepared or shown, and the stored flag is read before the
// subclass's closing runs.
void EditorWindow::done(int result)
{
    if (m_sending)
        return;
    const bool wasOpen = m_prepared || isVisible();
    const bool stored = m_stored;
    closing();
    // Clearing the latches means the next opening starts with none.
    m_keyboard->clearLatches();
    m_prepared = false;
    QDialog::done(result);
    if (wasOpen)
        emit closed(stored);
}

} // namespace vextrel
