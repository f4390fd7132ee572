#include "app/cli.h"
#include "app/clilinkoptions.h"
#include "app/cliprogress.h"

#include "core/settingsfile.h"
#include "core/tables.h"
#include "link/commandbytes.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"
#include "link/programmedreport.h"
#include "link/trace.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

volatile std::sig_atomic_t interruptRequested = 0;

extern "C" void onInterrupt(int)
{
    interruptRequested = 1;
}

// Thrown out of a wait when the user presses Ctrl+C; the frame on the way out
// still puts the interrupt mask back and gives up port access.
struct Interrupted
{
};

// A trace destination: standard output, a file, or none.
class TraceOutput
{
public:
    ~TraceOutput()
    {
        if (m_file && m_file != stdout)
            std::fclose(m_file);
    }

    bool open(const std::string &target)
    {
        if (target.empty())
            return true;
        m_name = target == "-" ? std::string("standard output") : target;
        m_file = target == "-" ? stdout : std::fopen(target.c_str(), "w");
        if (!m_file)
            return false;
        m_sink = std::make_unique<StreamTraceSink>(m_file);
        return true;
    }

    TraceSink *sink() { return m_sink.get(); }
    const std::string &name() const { return m_name; }

    // Flushes and closes; false when any line could not be written.
    bool close()
    {
        if (!m_file)
            return true;
        bool ok = !m_sink->failed() && std::fflush(m_file) == 0;
        if (m_file != stdout)
            ok = std::fclose(m_file) == 0 && ok;
        m_file = nullptr;
        return ok;
    }

private:
    std::FILE *m_file = nullptr;
    std::unique_ptr<StreamTraceSink> m_sink;
    std::string m_name;
};

// Everything a keyboard command needs once its options have been read.
struct Session
{
    std::unique_ptr<PortAccess> port;
    TraceOutput trace;
    std::unique_ptr<KeyboardLink> link;
};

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
    if (!session.trace.open(options.trace)) {
        std::fprintf(stderr, "vextrel: cannot write the trace to %s\n", options.trace.c_str());
        return false;
    }
    session.link = std::make_unique<KeyboardLink>(*session.port);
    session.link->setTrace(session.trace.sink());
    const bool fast = options.fast;
    session.link->setWaitStrategy([fast](int ms) {
        if (!fast)
            sleepWait(ms);
        if (interruptRequested)
            throw Interrupted {};
    });
    interruptRequested = 0;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    std::fprintf(stderr, "%s%s\n", session.port->describe().c_str(),
                 fast ? " (--fast: waits are only recorded)" : "");
    return true;
}

// Runs one keyboard command and turns its outcome into an exit status.
template<typename Command>
int finishSession(Session &session, const LinkOptions &options, Command command,
                  const std::function<std::string()> &done,
                  const std::function<std::string()> &contents)
{
    Status status;
    bool interrupted = false;
    try {
        status = command();
    } catch (const Interrupted &) {
        interrupted = true;
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    const bool traceOk = session.trace.close();

    if (interrupted) {
        std::fputs(
            "vextrel: interrupted; the keyboard may be partly programmed, run the command again\n",
            stderr);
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
    return finishSession(session, *options, run, done, contents);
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
        [&] { return static_cast<const EmulatedKeyboard &>(*session.port).describeContents(); });
}

} // namespace vextrel::cli
