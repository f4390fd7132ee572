#include "app/cli.h"
#include "app/clilinkoptions.h"
#include "app/cliprogress.h"

#include "core/settingsfile.h"
#include "core/tables.h"
#include "link/cancellation.h"
#include "link/commandbytes.h"
#include "link/emulatedkeyboard.h"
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

const char ProgramUsage[]
    = "usage: vextrel program FILE [--port sim|hw] [--trace OUT|-] [--fast] [--show]\n";
const char DelayUsage[]
    = "usage: vextrel delay VALUE [--port sim|hw] [--trace OUT|-] [--fast] [--show]\n";

// A trace destination: standard output, a file, or none. A line that cannot
// be written (a full disk, a reader that went away: SIGPIPE is ignored while a
// command runs) asks the run to stop after the sequence under way; the error
// is reported when the command has returned.
class TraceOutput : public TraceSink
{
public:
    ~TraceOutput() override
    {
        if (m_file && m_file != stdout)
            std::fclose(m_file);
    }

    // paced: the run really waits, so each line is handed on as it is written
    // (a reader sees the run as it goes, and a broken pipe shows at once).
    bool open(const std::string &target, bool paced)
    {
        if (target.empty())
            return true;
        m_name = target == "-" ? std::string("standard output") : target;
        m_file = target == "-" ? stdout : std::fopen(target.c_str(), "w");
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
        if (m_file != stdout && std::fclose(m_file) != 0 && !m_error)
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
        processCancellation().requestStop();
    }

    std::FILE *m_file = nullptr;
    std::unique_ptr<StreamTraceSink> m_sink;
    std::string m_name;
    int m_error = 0;
};

// Everything a keyboard command needs once its options have been read. The
// signal handlers are in place from the start of the command to the end of
// its last message.
struct Session
{
    SignalRequests signals;
    std::unique_ptr<PortAccess> port;
    TraceOutput trace;
    std::unique_ptr<KeyboardLink> link;
    int announced = 0; // requests already told on stderr
};

// Tells the user, once per level, what a request is doing to the command.
void announceRequest(Session &session)
{
    const Cancellation &cancel = processCancellation();
    const int level = static_cast<int>(cancel.level());
    if (cancel.lastSignal() == 0 || level <= session.announced)
        return;
    session.announced = level;
    const char *signal = SignalRequests::name(cancel.lastSignal());
    if (level == 1)
        std::fprintf(stderr,
                     "\nvextrel: %s: finishing the sequence under way with its pacing, then "
                     "stopping (interrupt again to stop at once)\n",
                     signal);
    else
        std::fprintf(stderr, "\nvextrel: %s, a second request: stopping at once\n", signal);
}

std::optional<LinkOptions> readOptions(const std::vector<std::string> &args, const char *usage)
{
    std::string error;
    auto options = parseLinkOptions(args, std::getenv("VEXTREL_PORT"), error);
    if (!options) {
        std::fprintf(stderr, "vextrel: %s\n%s", error.c_str(), usage);
        return std::nullopt;
    }
    if (options->operands.size() != 1) {
        std::fputs(usage, stderr);
        return std::nullopt;
    }
    return options;
}

// Opens the port backend and the trace; prints why not and gives false.
bool startSession(Session &session, const LinkOptions &options)
{
    std::string error;
    session.port = makePortAccess(options.port, &error);
    if (!session.port) {
        std::fprintf(stderr, "vextrel: %s\n", error.c_str());
        return false;
    }
    if (!session.trace.open(options.trace, !options.fast)) {
        std::fprintf(stderr, "vextrel: cannot write the trace to %s\n", options.trace.c_str());
        return false;
    }
    session.link = std::make_unique<KeyboardLink>(*session.port);
    session.link->setTrace(session.trace.sink());
    session.link->setCancellation(&processCancellation());
    const bool fast = options.fast;
    // Waits are never cut short: a request is looked at when each has run its course.
    session.link->setWaitStrategy([fast, &session](int ms) {
        if (!fast)
            sleepWait(ms);
        announceRequest(session);
    });

    std::fprintf(stderr, "%s%s\n", session.port->describe().c_str(),
                 fast ? " (--fast: waits are only recorded)" : "");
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
    const Cancellation &cancel = processCancellation();
    const std::string outcome
        = status ? "the command had gone out completely: " + whole : status.describe();

    if (session.trace.failed() && (!status || cancel.requested())) {
        std::fprintf(stderr, "vextrel: the trace could not be written to %s (%s); %s\n",
                     session.trace.name().c_str(), session.trace.errorText().c_str(),
                     outcome.c_str());
        return ExitUserError;
    }
    if (cancel.requested()) {
        const char *cause
            = cancel.lastSignal() ? SignalRequests::name(cancel.lastSignal()) : "a request";
        std::fprintf(stderr, "vextrel: interrupted by %s; %s\n", cause, outcome.c_str());
        return ExitUserError;
    }
    if (!status) {
        std::fprintf(stderr, "vextrel: %s\n", status.describe().c_str());
        return ExitUserError;
    }
    std::fprintf(stderr, "%s\n", done().c_str());
    if (options.show)
        std::fputs(contents().c_str(), stdout);
    if (!traceOk) {
        std::fprintf(stderr, "vextrel: the trace could not be written completely to %s\n",
                     session.trace.name().c_str());
        return ExitUserError;
    }
    return ExitOk;
}

} // namespace

int runProgram(const std::vector<std::string> &args)
{
    const auto options = readOptions(args, ProgramUsage);
    if (!options)
        return ExitUsage;
    const std::string &file = options->operands[0];
    if (outputOverwritesInput(file, options->trace, "trace"))
        return ExitUserError;

    KeyTables tables;
    if (const Status status = LoadTables(tables, programDirectory()); !status) {
        std::fprintf(stderr, "vextrel: %s\n", status.describe().c_str());
        return ExitUserError;
    }
    if (const Status status = ReadSettingsFile(tables, file); !status) {
        std::fprintf(stderr, "%s\n", status.describe().c_str());
        return ExitUserError;
    }

    Session session;
    if (!startSession(session, *options))
        return ExitUserError;

    ProgressMeter meter(stderr, programAllPlanMs(tables), isatty(fileno(stderr)) != 0,
                        !options->fast);
    const auto start = std::chrono::steady_clock::now();
    auto run = [&] {
        const Status status
            = session.link->ProgramAll(tables, [&](int value) { meter.update(value); });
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
        return describeProgrammedKeyboard(static_cast<const EmulatedKeyboard &>(*session.port),
                                          tables);
    };
    return finishSession(session, *options, run, done, "every position was programmed", contents);
}

int runDelay(const std::vector<std::string> &args)
{
    const auto options = readOptions(args, DelayUsage);
    if (!options)
        return ExitUsage;
    const auto value = parseDecimal(options->operands[0], 0, 255);
    if (!value) {
        std::fprintf(stderr, "vextrel: key delay must be a whole number from 0 to 255, not '%s'\n",
                     options->operands[0].c_str());
        return ExitUserError;
    }

    Session session;
    if (!startSession(session, *options))
        return ExitUserError;
    return finishSession(
        session, *options, [&] { return session.link->SetKeyDelay(*value); },
        [&] { return "Set OK! key delay " + std::to_string(*value); },
        "the key delay is set to " + std::to_string(*value),
        [&] { return static_cast<const EmulatedKeyboard &>(*session.port).describeContents(); });
}

} // namespace vextrel::cli
