// The TestKey command of the main window: the key tester over the grid.
#include "ui/main/form7.h"

#include "core/programallscope.h"
#include "link/keyboardlink.h"
#include "ui/common/programtitle.h"
#include "ui/tester/frmvirkey.h"
#include "ui/tester/keyeventfilter.h"
#include "ui/widgets/userdialogs.h"

namespace vextrel {

namespace {

// Between closing a tester and opening the next.
constexpr int TesterOpeningWaitMs = 100;

} // namespace

// True, after telling the user, when the tester must not open now: its key
// delay command would be refused, or would come between the bytes of a run.
bool Form7::testKeyRefused()
{
    if (ProgramAllScope::running(m_tables)) {
        m_dialogs.warning(this, programTitle(),
                          tr("The keyboard is being programmed.\n"
                             "TestKey can start when Program All has finished."));
        return true;
    }
    if (m_link.busy()) {
        m_dialogs.warning(this, programTitle(),
                          tr("Another command is still being sent to the keyboard.\n"
                             "TestKey can start when it has finished."));
        return true;
    }
    return false;
}

frmVirKey *Form7::keyTester() const
{
    return m_tester;
}

void Form7::testKey()
{
    // Events flow during the wait below: a second TestKey then is the same
    // request, not a second tester.
    if (m_testKeyWaiting || m_closed)
        return;
    if (testKeyRefused())
        return;
    if (m_tester && !m_tester->close())
        return;

    m_testKeyWaiting = true;
    m_link.PaceDelay(TesterOpeningWaitMs);
    m_testKeyWaiting = false;
    // The window may have closed meanwhile, or a command may have started.
    if (m_closed || testKeyRefused())
        return;

    QPointer<frmVirKey> tester
        = new frmVirKey(m_tables, m_link, m_dialogs, *m_keyStates, *m_grid, this);
    tester->setKeyEventFilter(m_keyFilter.get());
    m_tester = tester;
    tester->exec();
    if (tester) {
        // The modal loop also ends when the application quits; a tester that
        // is still open closes here (or, if its opening never ran, is only
        // destroyed: white keys, nothing sent).
        tester->close();
        delete tester;
    }
}

} // namespace vextrel
