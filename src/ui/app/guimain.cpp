#include "ui/app/guimain.h"

#include "core/datafolder.h"
#include "core/exitstatus.h"
#include "core/programallscope.h"
#include "core/tables.h"
#include "link/cancellation.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"
#include "link/trace.h"
#include "ui/app/windowlink.h"
#include "ui/common/centerform.h"
#include "ui/common/programicon.h"
#include "ui/common/programtitle.h"
#include "ui/common/textconversion.h"
#include "ui/main/form7.h"
#include "ui/tester/frmvirkey.h"
#include "ui/widgets/userdialogs.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vextrel {

namespace {

// The platform the window will use, when the command line or the
// environment names one.
bool platformChosen(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    }
    const char *variable = std::getenv("QT_QPA_PLATFORM");
    return variable && *variable;
}

bool variableSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

// Qt ends the program with abort() (exit status 134) when its platform cannot
// start, typically "could not connect to display". While QApplication is
// being made that is a display the program cannot use: said in one line, and
// the program ends as for any other thing the user has to set right.
QtMessageHandler g_previousHandler = nullptr;
QByteArray g_lastWarning; // what the platform said before it gave up

void startupMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        g_lastWarning = message.toLocal8Bit();
        if (g_previousHandler)
            g_previousHandler(type, context, message);
        return;
    }
    // The fatal message itself only says that no platform could start and
    // lists Qt's platforms; the warning before it names the display.
    QByteArray reason = g_lastWarning;
    if (reason.isEmpty()) {
        reason = message.toLocal8Bit();
        reason = reason.left(reason.indexOf('\n'));
    }
    std::fprintf(stderr,
                 "vextrel: no display to open the window on (%s); the commands work without one, "
                 "see vextrel --help\n",
                 reason.constData());
    std::fflush(stderr);
    std::_Exit(ExitUserError);
}

} // namespace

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
    if (!platformChosen(argc, argv) && !variableSet("DISPLAY") && !variableSet("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "vextrel: no display to open the window on (neither DISPLAY nor "
                     "WAYLAND_DISPLAY is set); the commands work without one, see vextrel "
                     "--help\n");
        return ExitUserError;
    }
    // The window's trace never stops a command: when it breaks, the lines
    // end there and the program says so on standard error as it ends.
    FileTraceSink trace;
    if (!options.trace.empty() && !trace.open(options.trace, stdout)) {
        std::fprintf(stderr, "vextrel: cannot write the trace to %s: %s\n",
                     printableBytes(options.trace).c_str(), trace.errorText().c_str());
        return ExitUserError;
    }

    g_previousHandler = qInstallMessageHandler(startupMessages);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    QApplication::setApplicationName(QStringLiteral("vextrel"));
    // The user's settings (the recent files): ~/.config/vextrel/vextrel.conf.
    QApplication::setOrganizationName(QStringLiteral("vextrel"));
    // Ties the window to the desktop entry (its icon and name under Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vextrel.vextrel"));
    // The program's own icon for every window, message boxes without a
    // parent included.
    QApplication::setWindowIcon(programIcon());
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
    link.setTrace(trace.isOpen() ? &trace : nullptr);
    // A lost display ends the program with exit() inside a paced wait; the
    // sequence under way still goes out whole first.
    finishSequencesOnExit();
    link.setAcknowledgeCheck(options.ackCheck);
    connectLinkToWindows(link, dialogs, &cancel);
    // Nothing may start once the main loop has ended.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&cancel] { cancel.requestStop(); });

    Form7 window(tables, link, dialogs);
    CloseOnStopRequest closeOnStop(cancel, link, window);
    CenterForm(&window);
    window.show();
    if (!options.file.empty())
        window.readFileAt(QFile::decodeName(QByteArray::fromStdString(options.file)));
    // A keyboard left detached by a killed run: offered back at once.
    QTimer::singleShot(
        0, &window, [&window, &port, &dialogs] { offerLeftoverRelease(&window, *port, dialogs); });
    if (whenShown)
        QTimer::singleShot(0, &window, [&window, &whenShown] { whenShown(window); });
    const int status = QApplication::exec();
    if (!trace.close())
        std::fprintf(stderr, "vextrel: the trace could not be written completely to %s (%s)\n",
                     printableBytes(trace.name()).c_str(), trace.errorText().c_str());
    return status;
}

int runGui(int argc, char **argv, const GuiOptions &options)
{
    return runGuiWith(argc, argv, options, {});
}

} // namespace vextrel
