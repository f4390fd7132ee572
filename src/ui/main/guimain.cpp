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

void offerLeftoverRelease(QWidget *parent, PortAccess &port, UserDialogs &dialogs)
{
    const std::string leftover = port.leftover();
    if (leftover.empty())
        return;
    const auto answer = dialogs.question(
        parent, programTitle(),
        QObject::tr("%1\n\nGive the port back to the system's keyboard driver now?")
            .arg(fromSystemText(leftover)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    const std::string error = port.releaseLeftover();
    if (error.empty())
        dialogs.information(parent, programTitle(),
                            QObject::tr("The PS/2 keyboard port is back with the system's "
                                        "keyboard driver."));
    else
        dialogs.error(parent, programTitle(),
                      QObject::tr("The keyboard port could not be given back:\n\n%1")
                          .arg(fromSystemText(error)));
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
                                  "emulated keyboard, --port=hw for the PS/2 keyboard through "
                                  "the Linux kernel or --port=ioport for the keyboard "
                                  "controller's I/O ports.")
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
    link.setAcknowledgeCheck(options.ackCheck);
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
    // A keyboard left detached by a killed run: offered back at once.
    QTimer::singleShot(
        0, &window, [&window, &port, &dialogs] { offerLeftoverRelease(&window, *port, dialogs); });
    if (whenShown)
        QTimer::singleShot(0, &window, [&window, &whenShown] { whenShown(window); });
    return QApplication::exec();
}

int runGui(int argc, char **argv, const GuiOptions &options)
{
    return runGuiWith(argc, argv, options, {});
}

} // namespace vextrel
