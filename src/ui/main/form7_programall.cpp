// Program All and the key delay command of the main window.
#include "ui/main/form7.h"

#include "core/programallscope.h"
#include "core/settingsfile.h"
#include "core/tables.h"
#include "link/keyboardlink.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/main/keydelay.h"
#include "ui/widgets/userdialogs.h"

#include <QProgressBar>
#include <QStatusBar>

namespace vextrel {

namespace {

// Waits of the closing fill of the bar.
constexpr int FillStepMs = 10;

} // namespace

bool Form7::programAll()
{
    if (ProgramAllScope::running(m_tables))
        return false;
    if (m_link.busy()) {
        m_dialogs.warning(this, programTitle(),
                          tr("Another command is still being sent to the keyboard.\n"
                             "Program All can start when it has finished."));
        return false;
    }
    // Definitions the keyboard would not receive as meant: said before any
    // byte, and the run starts only on OK. Cancel is the default (Enter) and
    // Esc's choice: bytes known to be wrong go out only when asked for.
    if (const auto warnings = checkIndices(m_tables); !warnings.empty()) {
        const auto answer = m_dialogs.warningQuestion(
            this, programTitle(),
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
        setRunControlsEnabled(false);
        m_progress->setValue(0);
        m_progress->show();
        m_progress->raise();
        // The kernel port takes the keyboard from the system for the run;
        // someone with only that keyboard must know why it stopped typing.
        if (m_link.port().readsReplies())
            statusBar()->showMessage(tr("The PS/2 keyboard does not type until the run ends"));

        const Status status = m_link.programAllPositions(
            m_tables, [this](int value) { m_progress->setValue(value); });

        done = static_cast<bool>(status);
        if (done) {
            while (m_progress->value() < 100) {
                m_progress->setValue(m_progress->value() + 1);
                m_link.PaceDelay(FillStepMs);
            }
            m_progress->setValue(100);
            m_dialogs.information(this, programTitle(), QStringLiteral("Process ok!"));
        } else {
            // The link's message says it all: nothing sent and why, or which
            // positions went out, why the run stopped and what to do next.
            QString text = statusText(status);
            if (!text.isEmpty())
                text[0] = text[0].toUpper();
            m_dialogs.error(this, programTitle(), text);
        }
    }

    m_progress->hide();
    m_progress->setValue(0);
    if (m_link.port().readsReplies())
        statusBar()->clearMessage();
    setRunControlsEnabled(true);
    return done;
}

void Form7::openKeyDelay()
{
    keydelay dialog(m_link, m_dialogs, this);
    dialog.exec();
}

} // namespace vextrel
