/*
 * Runs the keyboard commands program, delay and release. program and delay read their options
 * through readOptions, build a Session, and open the port and trace in startSession. They then
 * hand their work as a callable to finishSession, which runs it and turns the outcome, a stop
 * request or a broken trace into an exit status and closing message. program first checks the
 * settings file and, with --since, works out which positions to send before any port is opened.
 * release only hands a PS/2 keyboard port that was left taken over back to the system.
 */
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

    // A reference, so the Context has to outlive the Session.
    const Context &context;
    SignalRequests signals;
    std::unique_ptr<PortAccess> port;
    FileTraceSink trace; // a broken trace asks the run to stop
    // Members are destroyed in reverse order, so the link goes before the trace and the port it
    // was given.
    std::unique_ptr<KeyboardLink> link;
    // The highest request level already announced; 0 when none.
    int announced = 0; // requests already told on stderr
};

// Tells the user, once per level, what a request is doing to the command.
void announceRequest(Session &session)
{
    // Without a cancellation there is nothing to announce.
    if (!session.context.cancel)
        return;
    const Cancellation &cancel = *session.context.cancel;
    const int level = static_cast<int>(cancel.level());
    // A request with no signal behind it is not announced here, and each level is told once.
    // Example: a first interrupt gives the level-1 line once, however many waits follow, and a
    // second interrupt gives the stopping line.
    if (cancel.lastSignal() == 0 || level <= session.announced)
        return;
    session.announced = level;
    const char *signal = SignalRequests::name(cancel.lastSignal());
    std::FILE *err = session.context.err;
    // Starts with a newline so the message begins on a fresh line.
    if (level == 1)
        std::fprintf(err,
                     "\nvextrel: %s: finishing the sequence under way with its pacing, then "
                     "stopping (interrupt again to stop at once)\n",
                     signal);
    else
        std::fprintf(err, "\nvextrel: %s, a second request: stopping at once\n", signal);
}

// Requires exactly one operand, the FILE of program or the VALUE of delay. nullopt means the
// reason and usage are already printed, and callers return ExitUsage.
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
    // makePortAccess fills error when it gives no port.
    session.port = makePortAccess(options.port, &error);
    if (!session.port) {
        std::fprintf(err, "vextrel: %s\n", error.c_str());
        return false;
    }
    // A trace is opened only when --trace was given; context.out is passed so a trace of "-" can
    // go to standard output.
    if (!options.trace.empty() && !session.trace.open(options.trace, session.context.out)) {
        std::fprintf(err, "vextrel: cannot write the trace to %s: %s\n",
                     printableBytes(options.trace).c_str(), session.trace.errorText().c_str());
        return false;
    }
    // The link works on *session.port, which the Session owns.
    session.link = std::make_unique<KeyboardLink>(*session.port);
    session.link->setTrace(session.trace.isOpen() ? &session.trace : nullptr);
    session.link->setCancellation(session.context.cancel);
    session.link->setAcknowledgeCheck(options.ackCheck);
    const bool fast = options.fast;
    // Waits are never cut short: a request is looked at when each has run its course.
    session.link->setWaitStrategy([fast, &session](int ms) {
        if (!fast)
            sleepWait(ms);
        announceRequest(session);
    });

    // Whatever ends the process from here on, the sequence under way is
    // completed first.
    finishSequencesOnExit();
    // With --fast the port description says waits are only recorded.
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
    // The trace is closed right after the command, so its failure is known before the closing
    // message is chosen.
    const Status status = command();
    const bool traceOk = session.trace.close();
    const Context &context = session.context;
    const bool cancelled = context.cancel && context.cancel->requested();
    const std::string outcome
        = status ? "the command had gone out completely: " + whole : status.describe();

    // A broken trace is reported first only when the command failed or was stopped; otherwise it
    // is reported after the success line.
    if (session.trace.failed() && (!status || cancelled)) {
        std::fprintf(context.err, "vextrel: the trace could not be written to %s (%s); %s\n",
                     printableBytes(session.trace.name()).c_str(),
                     session.trace.errorText().c_str(), outcome.c_str());
        return ExitUserError;
    }
    // A stop request gives ExitUserError even when the command completed, and the message then
    // says it had gone out completely.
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
    // The success line goes to the error stream, keeping standard output for --show.
    std::fprintf(context.err, "%s\n", done().c_str());
    if (!traceOk) {
        std::fprintf(context.err, "vextrel: the trace could not be written completely to %s (%s)\n",
                     printableBytes(session.trace.name()).c_str(),
                     session.trace.errorText().c_str());
        return ExitUserError;
    }
    // Contents are written only after a complete, unstopped run with a whole trace.
    if (options.show && !writeStandardOutput(contents(), "what the keyboard holds", context))
        return ExitUserError;
    return ExitOk;
}

} // namespace

int runProgram(const std::vector<std::string> &args, const Context &context)
{
    const auto options = readOptions(args, "program", context);
    if (!options)
        return ExitUsage;
    const std::string &file = options->operands[0];
    const std::string &since = options->since;
    // The trace path is checked against both settings files before anything is read; an empty
    // trace or "-" always passes.
    if (outputOverwritesInput(file, options->trace, "trace", context)
        || (!since.empty() && outputOverwritesInput(since, options->trace, "trace", context)))
        return ExitUserError;

    KeyTables tables;
    if (!loadProgramTables(tables, context) || !readSettings(tables, file, context))
        return ExitUserError;
    // --since: what the keyboard holds, over the same code tables.
    std::optional<KeyTables> held;
    if (!since.empty()) {
        // A copy of the already loaded tables, into which the --since file is then read.
        held = tables;
        if (!readSettings(*held, since, context))
            return ExitUserError;
    }
    // What check warns about would go out as wrong bytes: a string naming an
    // empty entry ends early on the keyboard and the rest of it is read as
    // commands. Refused before any byte unless the user insists.
    if (const auto warnings = checkIndices(tables); !warnings.empty()) {
        printWarnings(file, warnings, context);
        // Only check's index warnings block programming; its held-modifier warnings are not
        // consulted here. With --force the warnings are printed and sending goes on.
        if (!options->force) {
            std::fprintf(context.err,
                         "vextrel: %s: %zu definition%s would reach the keyboard as wrong bytes; "
                         "nothing was sent (correct the file, or program it anyway with "
                         "--force)\n",
                         printableBytes(file).c_str(), warnings.size(),
                         warnings.size() == 1 ? "" : "s");
            return ExitUserError;
        }
    }

    // The positions to send: every one, or with --since those whose bytes
    // differ from what the keyboard holds.
    std::vector<int> steps;
    std::string partDone; // --since: which positions went out, for the closing line
    if (held) {
        // differing lists the positions whose bytes differ; steps can be longer, holding the ones
        // that must be resent as well.
        const std::vector<int> differing = differingRunSteps(*held, tables);
        steps = runStepsToSend(*held, tables);
        if (steps.empty()) {
            // Nothing to send: no port is opened; a trace file is left empty.
            if (!options->trace.empty() && options->trace != "-") {
                FileTraceSink trace(context.cancel);
                // Opening and closing at once leaves an empty trace file.
                if (!trace.open(options->trace, context.out) || !trace.close()) {
                    std::fprintf(context.err, "vextrel: cannot write the trace to %s: %s\n",
                                 printableBytes(options->trace).c_str(), trace.errorText().c_str());
                    return ExitUserError;
                }
            }
            std::fprintf(context.err,
                         "%s: no position differs from %s; nothing was sent to the keyboard\n",
                         printableBytes(file).c_str(), printableBytes(since).c_str());
            return ExitOk;
        }
        std::string extra;
        // Example: 3 positions differ and 4 are sent, giving ", and 1 more that shares a matrix
        // byte with one of them".
        if (steps.size() > differing.size()) {
            // A matrix table that gives two keys one byte: the later key's
            // entry must be written again after the earlier one's.
            const std::size_t more = steps.size() - differing.size();
            extra = ", and " + std::to_string(more) + " more that share" + (more == 1 ? "s" : "")
                + " a matrix byte with one of them";
        }
        std::fprintf(context.err, "%zu of %d positions differ from %s: %s%s\n", differing.size(),
                     RunPositions, printableBytes(since).c_str(), runStepsText(differing).c_str(),
                     extra.c_str());
        // Built now but printed by done only after a successful run.
        partDone = std::to_string(steps.size()) + " of " + std::to_string(RunPositions)
            + " positions of " + printableBytes(file) + " programmed (" + runStepsText(steps)
            + "; the other " + std::to_string(RunPositions - static_cast<int>(steps.size()))
            + " as in " + printableBytes(since) + ")";
    }

    Session session(context);
    if (!startSession(session, *options))
        return ExitUserError;

    // fileno gives -1 for a stream without a descriptor, which the meter then treats as no
    // terminal.
    const int errFd = fileno(context.err);
    // One planned duration per step, indexed by step - 1 because steps count from 1. With --since
    // only the chosen steps are kept, in sending order: steps {2, 5} keep plan[1] and plan[4].
    std::vector<int> plan = programAllPlanMs(tables);
    if (held) {
        std::vector<int> part;
        for (const int step : steps)
            part.push_back(plan[static_cast<std::size_t>(step - 1)]);
        plan = std::move(part);
    }
    // The meter is told whether stderr is a terminal and whether the waits are real rather than
    // only recorded.
    ProgressMeter meter(context.err, std::move(plan), errFd >= 0 && isatty(errFd) != 0,
                        !options->fast);
    // Taken after the session has started, so the reported time leaves out opening the port.
    const auto start = std::chrono::steady_clock::now();
    auto run = [&] {
        // A partial run reports how many positions were sent, a full run reports a value through
        // update; the meter is fed whichever the link gives.
        const Status status = held
            ? session.link->programPositions(tables, steps, [&](int sent) { meter.show(sent); })
            : session.link->programAllPositions(tables, [&](int value) { meter.update(value); });
        // The meter is finished before returning, so its line is closed before finishSession
        // prints.
        meter.finish();
        return status;
    };
    auto done = [&] {
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char text[64];
        // Two decimals, e.g. "12.35 s".
        std::snprintf(text, sizeof text, "%.2f s", seconds);
        if (held)
            return "Process ok! " + partDone + " in " + text;
        return "Process ok! " + std::to_string(KeyCount) + " keys and " + std::to_string(LockCount)
            + " key-lock positions of " + printableBytes(file) + " programmed in " + text;
    };
    auto contents = [&] {
        // Called only with --show, which parseLinkOptions refuses for ioport, so the port here is
        // sim or hw. Without replies, it describes what the emulated keyboard holds.
        if (!session.port->readsReplies())
            return describeProgrammedKeyboard(static_cast<const EmulatedKeyboard &>(*session.port),
                                              tables);
        return session.link->replies().summary() + "\n";
    };
    return finishSession(session, *options, run, done,
                         held ? "every position that differs was programmed"
                              : "every position was programmed",
                         contents);
}

int runDelay(const std::vector<std::string> &args, const Context &context)
{
    const auto options = readOptions(args, "delay", context);
    if (!options)
        return ExitUsage;
    // parseLinkOptions accepts --force and --since for any command; delay refuses them here as a
    // usage error.
    if (options->force || !options->since.empty()) {
        std::fprintf(context.err, "vextrel: %s is an option of program only\n%s",
                     options->force ? "--force" : "--since", commandUsage("delay").c_str());
        return ExitUsage;
    }
    // An inclusive range with no sign: "256" and "-1" are refused. "-1" reaches this point as an
    // operand because looksLikeNumber let it through.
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
            // The same rule as program's contents: only sim or hw reach this point, and sim holds
            // the programmed delay.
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
    // Noted before the release so the message says whether anything was handed back; having
    // nothing to release is still ExitOk.
    const bool leftover = !port.leftover().empty();
    // A non-empty text means the release failed.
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
