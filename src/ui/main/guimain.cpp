#include "ui/main/guimain.h"

#include "core/datafolder.h"
#include "core/exitstatus.h"
#include "core/programallscope.h"
#include "core/tables.h"
#include "link/cancellation.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"
#include "ui/common/centerform.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/main/eventloopwait.h"
#include "ui/main/form7.h"
#include "ui/main/userdialogs.h"
#include "ui/tester/frmvirkey.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace vextrel {

CloseOnStopRequest::CloseOnStopRequest(Cancellation &cancel, KeyboardLink &link, Form7 &window,
                                       int intervalMs)
    : m_cancel(cancel)
    , m_link(link)
    , m_window(window)
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &CloseOnStopRequest::check);
    m_timer.start();
}

bool CloseOnStopRequest::check()
{
    if (!m_cancel.requested() || m_closing)
        return false;
    // A modal dialog waiting for the user keeps the window open; the key
    // tester waits for nobody, and the window closes it itself.
    QWidget *modal = QApplication::activeModalWidget();
    if (m_link.busy() || ProgramAllScope::running(m_window.tables())
        || (modal && modal != m_window.keyTester()))
        return false;
    m_cancel.reset();
    m_closing = true; // the save question runs its own event loop
    const bool closed = m_window.close();
    m_closing = false;
    return closed;
}

int runGuiWith(int argc, char **argv, const GuiOptions &options,
               const std::function<void(Form7 &)> &whenShown)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vextrel"));
    // Ties the window to the desktop entry (its icon and name under Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vextrel.vextrel"));
    QtUserDialogs dialogs;
    // From here on a signal is a request, never the end of the program in
    // the middle of a command sequence.
    const SignalRequests signalRequests;
    Cancellation &cancel = processCancellation();

    std::string error;
    std::unique_ptr<PortAccess> port = makePortAccess(options.port, &error);
    if (!port) {
        dialogs.error(nullptr, programTitle(),
                      QObject::tr("Unknown keyboard port \"%1\".\n\nUse --port=sim for the "
                                  "emulated keyboard or --port=hw for the keyboard controller.")
                          .arg(fromSystemText(options.port)));
        return ExitUsage;
    }

    KeyTables &tables = appTables();
    const Status loaded = loadDataFolderTables(tables);
    if (!loaded) {
        const std::string reason = loaded.describe();
        dialogs.error(nullptr, programTitle(),
                      QObject::tr("The program cannot start without its table files.\n\n%1")
                          .arg(fromSystemText(reason)));
        return ExitUserError;
    }

    KeyboardLink link(*port);
    link.setCancellation(&cancel);
    link.setWaitStrategy(makeEventLoopWait(&cancel));
    // Nothing may start once the main loop has ended.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&cancel] { cancel.requestStop(); });
    // The single key and key-lock commands show the bytes they are about to
    // send; the user reads them before anything goes out.
    link.setConfirmCallback([&dialogs](const std::string &message) {
        dialogs.message(QApplication::activeWindow(), programTitle(), messageBoxText(message));
    });

    Form7 window(tables, link, dialogs);
    CloseOnStopRequest closeOnStop(cancel, link, window);
    CenterForm(&window);
    window.show();
    if (whenShown)
        QTimer::singleShot(0, &window, [&window, &whenShown] { whenShown(window); });
    return QApplication::exec();
}

int runGui(int argc, char **argv, const GuiOptions &options)
{
    return runGuiWith(argc, argv, options, {});
}

} // namespace vextrel
