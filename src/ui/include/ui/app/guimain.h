#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

#include <functional>
#include <string>

namespace vextrel {

class Cancellation;
class Form7;
class KeyboardLink;
class PortAccess;
class UserDialogs;

// What the command line chose for the windows.
struct GuiOptions
{
    std::string port = "sim"; // the keyboard backend: "sim", "hw" or "ioport"
    bool ackCheck = true; // see KeyboardLink::setAcknowledgeCheck
    // Every port event and paced wait of the window's commands, as the
    // command line's --trace writes them; empty: none, "-": standard output.
    std::string trace;
    // A settings file the window reads once shown, as ReadFile reads one;
    // empty: none.
    std::string file;
};

// Where the port reports a keyboard left taken over by a killed run, asks
// whether to give it back to the system, and does so on Yes.
void offerLeftoverRelease(QWidget *parent, PortAccess &port, UserDialogs &dialogs);

// Starts the program's windows: a display first (without one the program
// says so on standard error and gives ExitUserError, before any window),
// the trace options.trace names (one that cannot be opened is said the same
// way), QApplication, the keyboard backend
// options.port names (an unknown name is shown in a message box, exit status
// ExitUsage), the tables from the data folder (loadDataFolderTables),
// then the main window, centred, with options.file read into it (one that
// does not read is said as ReadFile says it; the window keeps the default
// settings). Returns the exit status.
//
// Whatever ends the process during a command (Qt's exit() when the X
// connection breaks among others), the sequence under way is completed with
// its pacing first (finishSequencesOnExit).
//
// SIGINT, SIGTERM and SIGHUP do not end the program where it stands: they are
// requests on processCancellation(), which the link obeys between command
// sequences, and CloseOnStopRequest then closes the main window. The
// application quitting is a request too (see makeEventLoopWait).
int runGui(int argc, char **argv, const GuiOptions &options);

// runGui with a hook that runs once the main window has been shown; the
// start-up benchmark uses it to end the program at that point.
int runGuiWith(int argc, char **argv, const GuiOptions &options,
               const std::function<void(Form7 &)> &whenShown);

// Closes the main window the normal way (so the save question still protects
// unsaved work) when a stop was requested and nothing is being sent: no
// command on the link, no Program All showing its outcome, no modal dialog
// waiting for the user (the key tester is none: the window closes it as it
// closes). A command under way obeys the request itself first;
// the window closes once it has returned and its outcome has been read.
// The request is cleared before closing, so a close the user declines leaves
// the program working normally.
//
// Signal handlers may only set a flag, so a cheap timer looks at it.
class CloseOnStopRequest : public QObject
{
    Q_OBJECT
public:
    CloseOnStopRequest(Cancellation &cancel, KeyboardLink &link, Form7 &window,
                       int intervalMs = 200);

    // One look at the request (the timer's tick). True when it closed the window.
    bool check();

private:
    Cancellation &m_cancel;
    KeyboardLink &m_link;
    Form7 &m_window;
    QTimer m_timer;
    bool m_closing = false;
};

} // namespace vextrel
