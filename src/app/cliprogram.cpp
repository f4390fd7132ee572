#include "app/cli.h"
#include "app/clilinkoptions.h"
#include "app/cliprogress.h"
#include "clitables.h"

#include "core/settingsfile.h"
#include "core/tables.h"
#include "link/cancellation.h"
#include "link/commandbytes.h"
#include "link/emulatedkeyboard.h"
#include "link/kernelport.h"
#include "link/keyboardlink.h"
#include "link/programmedreport.h"
#include "link/trace.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

namespace vextrel::cli {

namespace {

// A trace destination: standard output, a file, or none. A line that cannot
// be written (a full disk, a reader that went away: SIGPIPE is ignored while a
// command runs) asks the run to stop after the sequence under way; the error
// is reported when the command has returned.
class TraceOutput : public TraceSink
{
public:
    explicit TraceOutput(Cancellation *cancel)
        : m_cancel(cancel)
    {
    }
    ~TraceOutput() override
    {
        if (m_file && m_owned)
            std::fclose(m_file);
    }

    // "-" is standard out. paced: the run really waits, so each line is
    // handed on as it is written (a reader sees the run as it goes, and a
    // broken pipe shows at once).
    bool open(const std::string &target, std::FILE *out, bool paced)
    {
        if (target.empty())
            return true;
        m_name = target == "-" ? std::string("standard output") : target;
        m_owned = target != "-";
        m_file = m_owned ? std::fopen(target.c_str(), "w") : out;
        if (!m_file)
            return false;
        if (paced)
            std::setvbuf(m_file, nullptr, _IOLBF, BUFSIZ);
        m_sink = std::make_unique<StreamTraceSink>(m_file);
        return true;
    }

    TraceSink *sink() { return m_file ? this : nullptr; }
    const std::string &name() const { return m_name; }

    void event(const std::string &line) override
    {
        if (m_error)
            return;
        errno = 0;
        m_sink->event(line);
        if (m_sink->failed())
            fail();
    }

    // Flushes and closes; false when any line could not be written.
    bool close()
    {
        if (!m_file)
            return !m_error;
        errno = 0;
        if (!m_error && std::fflush(m_file) != 0)
            fail();
        if (m_owned && std::fclose(m_file) != 0 && !m_error)
            fail();
        m_file = nullptr;
        return !m_error;
    }

    // Why the trace could not be written, e.g. "Broken pipe".
    std::string errorText() const
    {
        return m_error > 0 ? std::strerror(m_error) : std::string("write error");
    }
    bool failed() const { return m_error != 0; }

private:
    void fail()
    {
        m_error = errno != 0 ? errno : -1;
        if (m_cancel)
            m_cancel->requestStop();
    }

    Cancellation *m_cancel;
    std::FILE *m_file = nullptr;
    bool m_owned = false;
    std::unique_ptr<StreamTraceSink> m_sink;
    std::string m_name;
    int m_error = 0;
};

// Everything a keyboard command needs once its options have been read. The
// signal handlers are in place from the start of the command to the end of
// its last message.
struct Session
{
    explicit Session(const Context &context)
        : context(context)
        , trace(context.cancel)
    {
    }

    const Context &context;
    SignalRequests signals;
    std::unique_ptr<PortAccess> port;
    TraceOutput trace;
    std::unique_ptr<KeyboardLink> link;
    int announced = 0; // requests already told on stderr
};

// Tells the user, once per level, what a request is doing to the command.
void announceRequest(Session &session)
{
    if (!session.context.cancel)
        return;
    const Cancellation &cancel = *session.context.cancel;
    const int level = static_cast<int>(cancel.level());
    if (cancel.lastSignal() == 0 || level <= session.announced)
        return;
    session.announced = level;
    const char *signal = SignalRequests::name(cancel.lastSignal());
    std::FILE *err = session.context.err;
    if (level == 1)
        std::fprintf(err,
                     "\nvextrel: %s: finishing the sequence under way with its pacing, then "
                     "stopping (interrupt again to stop at once)\n",
                     signal);
    else
        std::fprintf(err, "\nvextrel: %s, a second request: stopping at once\n", signal);
}

std::optional<LinkOptions> readOptions(const std::vector<std::string> &args, const char *command,
                                       const Context &context)
{
    const std::string usage = commandUsage(command);
    std::string error;
    auto options = parseLinkOptions(args, context.portVariable, error);
    if (!options) {
        std::fprintf(context.err, "vextrel: %s\n%s", error.c_str(), usage.c_str());
        return std::nullopt;
    }
    if (options->operands.size() != 1) {
        std::fputs(usage.c_str(), context.err);
        return std::nullopt;
    }
    return options;
}

// Opens the port backend and the trace; prints why not and gives false.
bool startSession(Session &session, const LinkOptions &options)
{
    std::FILE *err = session.context.err;
    std::string error;
    session.port = makePortAccess(options.port, &error);
    if (!session.port) {
        std::fprintf(err, "vextrel: %s\n", error.c_str());
        return false;
    }
    if (!session.trace.open(options.trace, session.context.out, !options.fast)) {
        std::fprintf(err, "vextrel: cannot write the trace to %s\n", options.trace.c_str());
        return false;
    }
    session.link = std::make_unique<KeyboardLink>(*session.port);
    session.link->setTrace(session.trace.sink());
    session.link->setCancellation(session.context.cancel);
    session.link->setAcknowledgeCheck(options.ackCheck);
    const bool fast = options.fast;
    // Waits are never cut short: a request is looked at when each has run its course.
    session.link->setWaitStrategy([fast, &session](int ms) {
        if (!fast)
            sleepWait(ms);
        announceRequest(session);
    });

    std::fprintf(err, "%s%s\n", session.port->describe().c_str(),
                 fast ? " (--fast: waits are only recorded)" : "");
    if (session.port->readsReplies())
        std::fputs("The PS/2 keyboard does not type until the command has ended.\n", err);
    return true;
}

// Runs one keyboard command and turns its outcome into an exit status.
// whole: what the command got done when it went out completely, e.g.
// "every position was programmed".
template<typename Command>
int finishSession(Session &session, const LinkOptions &options, Command command,
                  const std::function<std::string()> &done, const std::string &whole,
                  const std::function<std::string()> &contents)
{
    const Status status = command();
    const bool traceOk = session.trace.close();
    const Context &context = session.context;
    const bool cancelled = context.cancel && context.cancel->requested();
    const std::string outcome
        = status ? "the command had gone out completely: " + whole : status.describe();

    if (session.trace.failed() && (!status || cancelled)) {
        std::fprintf(context.err, "vextrel: the trace could not be written to %s (%s); %s\n",
                     session.trace.name().c_str(), session.trace.errorText().c_str(),
                     outcome.c_str());
        return ExitUserError;
    }
    if (cancelled) {
        const int signal = context.cancel->lastSignal();
        const char *cause = signal ? SignalRequests::name(signal) : "a request";
        std::fprintf(context.err, "vextrel: interrupted by %s; %s\n", cause, outcome.c_str());
        return ExitUserError;
    }
    if (!status) {
        std::fprintf(context.err, "vextrel: %s\n", status.describe().c_str());
        return ExitUserError;
    }
    std::fprintf(context.err, "%s\n", done().c_str());
    if (options.show)
        std::fputs(contents().c_str(), context.out);
    if (!traceOk) {
        std::fprintf(context.err, "vextrel: the trace could not be written completely to %s\n",
                     session.trace.name().c_str());
        return ExitUserError;
    }
    return ExitOk;
}

} // namespace

int runProgram(const std::vector<std::string> &args, const Context &context)
{
    const auto options = readOptions(args, "program", context);
    if (!options)
        return ExitUsage;
    const std::string &file = options->operands[0];
    if (outputOverwritesInput(file, options->trace, "trace", context))
        return ExitUserError;

    KeyTables tables;
    if (!loadProgramTables(tables, context) || !readSettings(tables, file, context))
        return ExitUserError;

    Session session(context);
    if (!startSession(session, *options))
        return ExitUserError;

    const int errFd = fileno(context.err);
    ProgressMeter meter(context.err, programAllPlanMs(tables), errFd >= 0 && isatty(errFd) != 0,
                        !options->fast);
    const auto start = std::chrono::steady_clock::now();
    auto run = [&] {
        const Status status
            = session.link->programAllPositions(tables, [&](int value) { meter.update(value); });
        meter.finish();
        return status;
    };
    auto done = [&] {
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char text[64];
        std::snprintf(text, sizeof text, "%.2f s", seconds);
        return "Process ok! " + std::to_string(KeyCount) + " keys and " + std::to_string(LockCount)
            + " key-lock positions of " + file + " programmed in " + text;
    };
    auto contents = [&] {
        if (!session.port->readsReplies())
            return describeProgrammedKeyboard(static_cast<const EmulatedKeyboard &>(*session.port),
                                              tables);
        return session.link->replies().summary() + "\n";
    };
    return finishSession(session, *options, run, done, "every position was programmed", contents);
}

int runDelay(const std::vector<std::string> &args, const Context &context)
{
    const auto options = readOptions(args, "delay", context);
    if (!options)
        return ExitUsage;
    const auto value = parseDecimal(options->operands[0], 0, 255);
    if (!value) {
        std::fprintf(context.err,
                     "vextrel: key delay must be a whole number from 0 to 255, not '%s'\n",
                     options->operands[0].c_str());
        return ExitUserError;
    }

    Session session(context);
    if (!startSession(session, *options))
        return ExitUserError;
    return finishSession(
        session, *options, [&] { return session.link->sendKeyDelay(*value); },
        [&] { return "Set OK! key delay " + std::to_string(*value); },
        "the key delay is set to " + std::to_string(*value),
        [&] {
            if (session.port->readsReplies())
                return session.link->replies().summary() + "\n";
            return static_cast<const EmulatedKeyboard &>(*session.port).describeContents();
        });
}

int runRelease(const std::vector<std::string> &args, const Context &context)
{
    if (!args.empty()) {
        std::fputs(commandUsage("release").c_str(), context.err);
        return ExitUsage;
    }
    KernelPort port;
    const bool leftover = !port.leftover().empty();
    if (const std::string error = port.releaseLeftover(); !error.empty()) {
        std::fprintf(context.err, "vextrel: %s\n", error.c_str());
        return ExitUserError;
    }
    std::fputs(leftover ? "The PS/2 keyboard port is back with the system's keyboard driver.\n"
                        : "Nothing to release: no PS/2 keyboard port is left taken over.\n",
               context.err);
    return ExitOk;
}

} // namespace vextrel::cli
