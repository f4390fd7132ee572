#include "link/cancellation.h"

#include "core/textfile.h"

#include <iterator>

#if defined(__unix__) || defined(__APPLE__)
#define VEXTREL_POSIX_SIGNALS 1
#include <signal.h>
#endif

namespace vextrel {

namespace {

// Constant-initialised, so a signal handler can reach it at any moment.
Cancellation g_process;

#ifdef VEXTREL_POSIX_SIGNALS
constexpr int RequestSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onRequestSignal(int signalNumber)
{
    g_process.noteSignal(signalNumber);
}
#endif

bool processStopRequested()
{
    return g_process.requested();
}

} // namespace

void Cancellation::requestStop()
{
    if (!requested())
        m_asked = 1;
}

void Cancellation::noteSignal(int signalNumber)
{
    m_signalled = m_signalled + 1;
    m_lastSignal = signalNumber;
}

Cancellation::Level Cancellation::level() const
{
    const int count = m_asked + m_signalled;
    return count <= 0 ? Level::None : count == 1 ? Level::AfterSequence : Level::AtOnce;
}

void Cancellation::reset()
{
    m_asked = 0;
    m_signalled = 0;
    m_lastSignal = 0;
}

Cancellation &processCancellation()
{
    return g_process;
}

#ifdef VEXTREL_POSIX_SIGNALS

struct SignalRequests::Saved
{
    struct sigaction requests[std::size(RequestSignals)];
    struct sigaction pipe;
    IoStopCheck ioStop = nullptr;
};

SignalRequests::SignalRequests()
    : m_saved(std::make_unique<Saved>())
{
    struct sigaction action = {};
    action.sa_handler = onRequestSignal;
    // Each handler runs with the others blocked, so the count it raises is
    // never written by two handlers at once. SA_RESTART: a write or read that
    // a signal lands in goes on instead of failing with EINTR.
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : RequestSignals)
        sigaddset(&action.sa_mask, signalNumber);
    action.sa_flags = SA_RESTART;

    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);

    bool ok = sigaction(SIGPIPE, &ignore, &m_saved->pipe) == 0;
    std::size_t done = 0;
    for (; ok && done < std::size(RequestSignals); ++done) {
        const int signalNumber = RequestSignals[done];
        ok = sigaction(signalNumber, nullptr, &m_saved->requests[done]) == 0;
        // A signal the program was started with ignored (nohup, a background
        // job of a script) stays ignored.
        if (ok && m_saved->requests[done].sa_handler != SIG_IGN)
            ok = sigaction(signalNumber, &action, nullptr) == 0;
    }
    if (ok) {
        m_installed = true;
        // A wait for a pipe's reader (a trace, a saved file) ends on a request.
        m_saved->ioStop = setIoStopCheck(processStopRequested);
        return;
    }
    // Put back whatever was changed before the failure.
    for (std::size_t k = 0; k + 1 < done; ++k)
        sigaction(RequestSignals[k], &m_saved->requests[k], nullptr);
    sigaction(SIGPIPE, &m_saved->pipe, nullptr);
}

SignalRequests::~SignalRequests()
{
    if (!m_installed)
        return;
    setIoStopCheck(m_saved->ioStop);
    for (std::size_t k = 0; k < std::size(RequestSignals); ++k)
        sigaction(RequestSignals[k], &m_saved->requests[k], nullptr);
    sigaction(SIGPIPE, &m_saved->pipe, nullptr);
}

const char *SignalRequests::name(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    case SIGPIPE:
        return "SIGPIPE";
    default:
        return "a signal";
    }
}

#else // no POSIX signals: requests come only from the program itself

struct SignalRequests::Saved
{
};

SignalRequests::SignalRequests() = default;
SignalRequests::~SignalRequests() = default;

const char *SignalRequests::name(int)
{
    return "a signal";
}

#endif

} // namespace vextrel
