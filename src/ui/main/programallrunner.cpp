#include "ui/main/programallrunner.h"
#include "ui/common/classicstyle.h"

#include "core/programallscope.h"
#include "core/settingsfile.h"
#include "core/tables.h"
#include "link/commandbytes.h"
#include "link/keyboardlink.h"
#include "link/runprogress.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/widgets/keygrid.h"
#include "ui/widgets/userdialogs.h"

#include <QActionGroup>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>
#include <chrono>

namespace vextrel {

namespace {

// Waits of the closing fill of the bar.
constexpr int FillStepMs = 10;

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

ProgramAllRunner::ProgramAllRunner(KeyTables &tables, KeyboardLink &link, UserDialogs &dialogs,
                                   QMainWindow &window, KeyGrid &grid, QProgressBar &bar,
                                   QActionGroup &controls, QList<QMenu *> menus)
    : QObject(&window)
    , m_tables(tables)
    , m_link(link)
    , m_dialogs(dialogs)
    , m_window(window)
    , m_grid(grid)
    , m_bar(bar)
    , m_controls(controls)
    , m_menus(std::move(menus))
{
    setObjectName(QStringLiteral("programAllRunner"));
    setClock({});
    // Its own item, left of the permanent ones: a note shown meanwhile (the
    // kernel port's) and the others keep their places.
    m_progressItem = new QLabel(m_window.statusBar());
    m_progressItem->setObjectName(QStringLiteral("programAllProgress"));
    // The window's font before the status line measures the empty label,
    // which keeps the height it was first measured at.
    m_progressItem->setFont(windowFont());
    m_progressItem->setTextFormat(Qt::PlainText);
    m_window.statusBar()->insertPermanentWidget(0, m_progressItem);
    m_progressItem->hide();
}

void ProgramAllRunner::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(steadySeconds);
}

bool ProgramAllRunner::run()
{
    if (ProgramAllScope::running(m_tables))
        return false;
    if (m_link.busy()) {
        m_dialogs.warning(&m_window, programTitle(),
                          tr("Another command is still being sent to the keyboard.\n"
                             "Program All can start when it has finished."));
        return false;
    }
    // Definitions the keyboard would not receive as meant: said before any
    // byte, and the run starts only on OK. Cancel is the default (Enter) and
    // Esc's choice: bytes known to be wrong go out only when asked for.
    if (const auto warnings = checkIndices(m_tables); !warnings.empty()) {
        const auto answer = m_dialogs.warningQuestion(
            &m_window, programTitle(),
            tr("Some definitions will not reach the keyboard as they are meant:\n\n%1\n\n"
               "OK programs the keyboard anyway; Cancel sends nothing.")
                .arg(latin1Text(listWarnings(warnings, 10))),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Ok)
            return false;
    }

    bool done = false;
    {
        // The run lasts until the user has acknowledged its outcome: the
        // window counts as busy, and refuses to close, up to then.
        const ProgramAllScope run(m_tables);
        setControlsEnabled(false);
        showProgress(0);
        m_bar.show();
        m_bar.raise();
        // The kernel port takes the keyboard from the system for the run;
        // someone with only that keyboard must know why it stopped typing.
        if (m_link.port().readsReplies())
            m_window.statusBar()->showMessage(
                tr("The PS/2 keyboard does not type until the run ends"));

        // Where the run stands, as the command line says it: the position
        // being sent and the time the paced plan leaves, scaled by the pace.
        const RunProgress plan(programAllPlanMs(m_tables), true);
        m_runStart = m_clock();
        const auto position = [this, &plan](int done) {
            const RunProgress::Point point = plan.at(done, m_clock() - m_runStart);
            if (point.done >= point.total) {
                m_progressItem->hide();
                return;
            }
            // Named as the editors name the positions; short, so that a
            // note beside it keeps its room.
            const int step = point.done + 1;
            const QString sending = positionName(
                step <= KeyCount ? GridPosition {GridPosition::Kind::Key, step}
                                 : GridPosition {GridPosition::Kind::Lock, step - KeyCount});
            m_progressItem->setText(
                tr("%1, %2").arg(sending, latin1Text(timeLeftText(point.secondsLeft))));
            m_progressItem->show();
            yieldToTheNote();
        };
        position(0);

        const Status status = m_link.programAllPositions(m_tables, [&](int value) {
            showProgress(value);
            // The mark after the keys sends nothing: the item stays.
            if (value != KeyCount + 1)
                position(RunProgress::positionsDone(value));
        });
        m_progressItem->hide();
        m_progressItem->clear();

        done = static_cast<bool>(status);
        if (done) {
            while (m_bar.value() < 100) {
                showProgress(m_bar.value() + 1);
                m_link.PaceDelay(FillStepMs);
            }
            showProgress(100);
            m_dialogs.information(&m_window, programTitle(), QStringLiteral("Process ok!"));
        } else {
            // The link's message says it all: nothing sent and why, or which
            // positions went out, why the run stopped and what to do next.
            QString text = statusText(status);
            if (!text.isEmpty())
                text[0] = text[0].toUpper();
            m_dialogs.error(&m_window, programTitle(), text);
        }
    }

    m_bar.hide();
    m_bar.setValue(0);
    if (m_link.port().readsReplies())
        m_window.statusBar()->clearMessage();
    setControlsEnabled(true);
    return done;
}

// A note shown meanwhile (the kernel port's) and the other items keep the
// room they need; the item takes what is left, so it is the one cut short
// on a narrow status line.
void ProgramAllRunner::yieldToTheNote()
{
    QStatusBar *line = m_window.statusBar();
    const QString note = line->currentMessage();
    if (note.isEmpty()) {
        m_progressItem->setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    const int spacing = line->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    int taken = line->fontMetrics().horizontalAdvance(note) + 4 * std::max(spacing, 4);
    const auto items = line->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *item : items) {
        if (item != m_progressItem && item->isVisible())
            taken += item->sizeHint().width() + std::max(spacing, 4);
    }
    m_progressItem->setMaximumWidth(std::max(0, line->width() - taken));
}

void ProgramAllRunner::showProgress(int percent)
{
    m_bar.setValue(percent);
    emit progress(percent);
}

// The toolbar pictures follow their actions; the File menu's entry in the
// menu bar follows the menu.
void ProgramAllRunner::setControlsEnabled(bool enabled)
{
    m_grid.setButtonsEnabled(enabled);
    m_controls.setEnabled(enabled);
    for (QMenu *menu : m_menus)
        menu->setEnabled(enabled);
    emit runningChanged(!enabled);
}

} // namespace vextrel
