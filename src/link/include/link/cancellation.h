#pragma once

#include <csignal>
#include <memory>

namespace vextrel {

// A request to stop what the keyboard link is doing. Everything that can ask
// comes here: Ctrl+C, SIGTERM and SIGHUP on the command line and in the GUI,
// the GUI quitting, a trace that can no longer be written. The link asks it
// before each command, between the positions of a run and after every wait
// inside a command sequence.
//
// - A first request lets the sequence under way finish with its pacing; the
//   run then stops before the next one. A command that has not started yet is
//   refused with nothing sent.
// - A second request stops the sequence under way once the wait in progress
//   is over: the rest of its bytes is not sent, only the closing 0xF4, and the
//   interrupt mask is put back. The keyboard may then hold a half-sent command.
//
// Requests are counted in two volatile std::sig_atomic_t, one written only by
// the program's own thread and one only by signal handlers (which block each
// other while they run), so no request is lost to a race.
class Cancellation
{
public:
    enum class Level {
        None,
        AfterSequence, // finish the sequence under way, then stop
        AtOnce, // stop the sequence under way after the wait in progress
    };

    constexpr Cancellation() = default;
    Cancellation(const Cancellation &) = delete;
    Cancellation &operator=(const Cancellation &) = delete;

    // One more request: the first stops after the sequence, the second at once.
    void request() { m_asked = m_asked + 1; }
    // A first request unless there is one already: a cause that is noticed
    // again and again (the application quitting, a broken trace) counts once.
    void requestStop();
    // Called by the signal handlers only: one more request, and which signal.
    void noteSignal(int signalNumber);

    Level level() const;
    bool requested() const { return level() != Level::None; }
    // The last signal that made a request, 0 when none did.
    int lastSignal() const { return m_lastSignal; }

    // Forgets every request. Only while no command runs: a window that has
    // dealt with a request itself (closing the program the normal way) clears
    // it so that the next command is not refused.
    void reset();

private:
    volatile std::sig_atomic_t m_asked = 0;
    volatile std::sig_atomic_t m_signalled = 0;
    volatile std::sig_atomic_t m_lastSignal = 0;
};

// The requests of this process: the one the signal handlers raise, and the
// one the command line and the GUI give their link.
Cancellation &processCancellation();

// While it lives, SIGINT, SIGTERM and SIGHUP are requests on
// processCancellation() instead of ending the program, SIGPIPE is ignored
// (a write to a closed pipe then fails with EPIPE, which the writer reports),
// and a request ends any wait for a pipe's reader (setIoStopCheck).
// The handlers do nothing but count the request. A signal that was ignored
// when the program started (nohup, a background job) stays ignored. The
// previous dispositions come back when it ends. One at a time per process.
class SignalRequests
{
public:
    SignalRequests();
    ~SignalRequests();
    SignalRequests(const SignalRequests &) = delete;
    SignalRequests &operator=(const SignalRequests &) = delete;

    // False when the handlers could not be installed (then signals keep their
    // previous dispositions).
    bool installed() const { return m_installed; }

    // "SIGINT", "SIGTERM", "SIGHUP", "SIGPIPE"; "a signal" for any other.
    static const char *name(int signalNumber);

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
    bool m_installed = false;
};

} // namespace vextrel
