// Stopping a command or a run on request: the sequence under way always ends
// with its pacing, its 0xF4 and the mask put back, nothing is sent after it,
// and what the messages tell the user to do afterwards really recovers.
#include "link/cancellation.h"
#include "link/commandbytes.h"
#include "link/keyboardlink.h"

#include "core/programallscope.h"
#include "core/settingsfile.h"
#include "linktestutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>

namespace vextrel {
namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;
using Level = Cancellation::Level;

// --- the request itself ------------------------------------------------------

TEST(Cancellation, FirstRequestFinishesTheSequenceTheSecondStopsAtOnce)
{
    Cancellation cancel;
    EXPECT_EQ(cancel.level(), Level::None);
    EXPECT_FALSE(cancel.requested());
    cancel.requestStop();
    cancel.requestStop(); // a cause noticed again counts once
    EXPECT_EQ(cancel.level(), Level::AfterSequence);
    cancel.request();
    EXPECT_EQ(cancel.level(), Level::AtOnce);
    cancel.request();
    EXPECT_EQ(cancel.level(), Level::AtOnce);
    EXPECT_EQ(cancel.lastSignal(), 0);
    cancel.reset();
    EXPECT_EQ(cancel.level(), Level::None);

    // A signal and a request of the program's own add up.
    cancel.noteSignal(SIGTERM);
    EXPECT_EQ(cancel.level(), Level::AfterSequence);
    EXPECT_EQ(cancel.lastSignal(), SIGTERM);
    cancel.requestStop(); // already requested: no second request
    EXPECT_EQ(cancel.level(), Level::AfterSequence);
    cancel.request();
    EXPECT_EQ(cancel.level(), Level::AtOnce);
}

struct sigaction dispositionOf(int signalNumber)
{
    struct sigaction now = {};
    sigaction(signalNumber, nullptr, &now);
    return now;
}

volatile std::sig_atomic_t g_previousHandlerRan = 0;
extern "C" void previousHandler(int)
{
    g_previousHandlerRan = 1;
}

TEST(SignalRequests, SignalsBecomeRequestsAndThePreviousHandlersComeBack)
{
    // What the process had before: a handler of its own for SIGINT, SIGTERM
    // ignored, the default for the others.
    struct sigaction own = {};
    own.sa_handler = previousHandler;
    sigemptyset(&own.sa_mask);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before[4];
    ASSERT_EQ(sigaction(SIGINT, &own, &before[0]), 0);
    ASSERT_EQ(sigaction(SIGTERM, &ignore, &before[1]), 0);
    before[2] = dispositionOf(SIGHUP);
    before[3] = dispositionOf(SIGPIPE);

    Cancellation &cancel = processCancellation();
    cancel.reset();
    {
        const SignalRequests requests;
        ASSERT_TRUE(requests.installed());
        std::raise(SIGHUP);
        EXPECT_EQ(cancel.level(), Level::AfterSequence);
        EXPECT_EQ(cancel.lastSignal(), SIGHUP);
        std::raise(SIGINT);
        EXPECT_EQ(cancel.level(), Level::AtOnce);
        EXPECT_EQ(cancel.lastSignal(), SIGINT);
        EXPECT_EQ(g_previousHandlerRan, 0);
        // Ignored when the program started: stays ignored (nohup, background jobs).
        EXPECT_EQ(dispositionOf(SIGTERM).sa_handler, SIG_IGN);
        // A write to a closed pipe must fail with EPIPE, not end the program.
        EXPECT_EQ(dispositionOf(SIGPIPE).sa_handler, SIG_IGN);
        std::raise(SIGPIPE);
        EXPECT_EQ(std::string(SignalRequests::name(SIGHUP)), "SIGHUP");
    }
    cancel.reset();
    EXPECT_EQ(dispositionOf(SIGINT).sa_handler, previousHandler);
    EXPECT_EQ(dispositionOf(SIGTERM).sa_handler, SIG_IGN);
    EXPECT_EQ(dispositionOf(SIGHUP).sa_handler, before[2].sa_handler);
    EXPECT_EQ(dispositionOf(SIGPIPE).sa_handler, before[3].sa_handler);
    std::raise(SIGINT);
    EXPECT_EQ(g_previousHandlerRan, 1);
    EXPECT_FALSE(cancel.requested());

    sigaction(SIGINT, &before[0], nullptr);
    sigaction(SIGTERM, &before[1], nullptr);
}

// --- the whole run, interrupted at every wait -------------------------------

// The shipped tables with a full 16-code string at key 1 (so that a stop can
// fall deep inside a code list) and a 3-code string at key 40.
const KeyTables &targetTables()
{
    static const KeyTables tables = [] {
        KeyTables t;
        EXPECT_TRUE(LoadTables(t, VEXTREL_DATA_DIR));
        auto makeString = [&t](int key, int length) {
            KeyDef &def = t.KeyTable[static_cast<std::size_t>(key)];
            def.IsString = true;
            def.Codes = {};
            for (int slot = 1; slot <= length; ++slot)
                def.Codes[static_cast<std::size_t>(slot)]
                    = static_cast<std::int16_t>(20 + (key + slot) % 60);
        };
        makeString(1, 16);
        makeString(40, 3);
        return t;
    }();
    return tables;
}

// What the keyboard held before: every position defined differently, so a
// position that a run fails to reach shows.
const KeyTables &priorTables()
{
    static const KeyTables tables = [] {
        KeyTables t = targetTables();
        for (int key = 1; key <= KeyCount; ++key) {
            KeyDef &def = t.KeyTable[static_cast<std::size_t>(key)];
            def.IsString = false;
            def.CodeIndex = static_cast<std::int16_t>(1 + key % 90);
            def.AttrIndex = 1;
        }
        for (int lock = 1; lock <= LockCount; ++lock)
            t.LockTable[static_cast<std::size_t>(lock)].CodeIndex = static_cast<std::int16_t>(lock);
        return t;
    }();
    return tables;
}

// What a keyboard holds after programming priorTables.
const EmulatedKeyboard &priorKeyboard()
{
    static const EmulatedKeyboard keyboard = [] {
        test::LinkHarness h;
        KeyTables prior = priorTables();
        EXPECT_TRUE(h.link.programAllPositions(prior, {}));
        return h.keyboard;
    }();
    return keyboard;
}

// An emulated keyboard holding priorTables, its link, and a request that a
// wait hook can raise.
struct Rig : test::LinkHarness
{
    Rig()
    {
        keyboard = priorKeyboard();
        link.setCancellation(&cancel);
    }

    // A whole run of the target tables, untraced, with no request pending.
    Status runAgain()
    {
        cancel.reset();
        onWait = {};
        link.setTrace(nullptr);
        KeyTables tables = targetTables();
        const Status status = link.programAllPositions(tables, {});
        link.setTrace(&trace);
        return status;
    }

    Cancellation cancel;
};

// The run nobody interrupted: its trace, and what the keyboard then holds.
struct CleanRun
{
    Lines trace;
    std::vector<std::size_t> waits; // indices of the "wait" lines
    std::map<std::uint8_t, EmulatedKey> keys;
    std::map<std::uint8_t, EmulatedLock> locks;
    std::map<std::uint8_t, Bytes> strings;
};

const CleanRun &cleanRun()
{
    static const CleanRun clean = [] {
        Rig rig;
        KeyTables tables = targetTables();
        EXPECT_TRUE(rig.link.programAllPositions(tables, {}));
        CleanRun run {
            rig.trace.lines, {}, rig.keyboard.keys(), rig.keyboard.locks(), rig.keyboard.strings()};
        for (std::size_t k = 0; k < run.trace.size(); ++k) {
            if (run.trace[k].rfind("wait", 0) == 0)
                run.waits.push_back(k);
        }
        return run;
    }();
    return clean;
}

// Where a run stops when asked to during the wait at trace line `at`: one
// past the mask restore of the sequence under way, or at+1 when `at` lies
// between sequences. Asked during the last sequence, the run simply ends.
std::size_t endOfSequence(const Lines &trace, std::size_t at)
{
    if (trace[at] != "wait 100")
        return at + 1;
    const auto enable = std::find(trace.begin() + static_cast<long>(at), trace.end(), "out 60 F4");
    const auto end = static_cast<std::size_t>(enable - trace.begin()) + 3; // F4, in 21, out 21
    return end + 1 == trace.size() ? trace.size() : end;
}

std::size_t count(const Lines &lines, const std::string &line)
{
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

TEST(InterruptedRun, FirstRequestAtAnyWaitFinishesTheSequenceThenTheNextRunIsExact)
{
    const CleanRun &clean = cleanRun();
    ASSERT_GT(clean.waits.size(), 600u);
    for (std::size_t w = 0; w < clean.waits.size(); ++w) {
        SCOPED_TRACE("request during wait " + std::to_string(w) + ", trace line "
                     + std::to_string(clean.waits[w]));
        Rig rig;
        std::size_t waits = 0;
        rig.onWait = [&](int) {
            if (waits++ == w)
                rig.cancel.request();
        };
        KeyTables tables = targetTables();
        const Status status = rig.link.programAllPositions(tables, {});

        // Byte for byte the run nobody interrupted, up to the end of the
        // sequence under way, and nothing after it.
        const std::size_t end = endOfSequence(clean.trace, clean.waits[w]);
        ASSERT_EQ(rig.trace.lines, Lines(clean.trace.begin(), clean.trace.begin() + long(end)));
        const std::size_t done = count(rig.trace.lines, "out 60 F4");
        if (end == clean.trace.size()) {
            EXPECT_TRUE(status); // nothing was left to stop
        } else if (done == 0) {
            EXPECT_EQ(status.message,
                      "nothing was sent to the keyboard: the run was cancelled before it started");
        } else {
            EXPECT_FALSE(status);
            const std::string name = done <= std::size_t(KeyCount)
                ? "key " + std::to_string(done)
                : "key-lock position " + std::to_string(done - KeyCount);
            EXPECT_EQ(status.message.rfind("the run stopped after " + name + ": ", 0), 0u)
                << status.message;
        }
        EXPECT_EQ(rig.keyboard.maskRegister(), 0xB8);
        EXPECT_TRUE(rig.keyboard.scanningEnabled());
        EXPECT_FALSE(rig.keyboard.commandPending());
        EXPECT_FALSE(ProgramAllScope::running(tables));
        EXPECT_FALSE(rig.link.busy());

        // One more run programs every position exactly.
        ASSERT_TRUE(rig.runAgain());
        EXPECT_EQ(rig.keyboard.keys(), clean.keys);
        EXPECT_EQ(rig.keyboard.locks(), clean.locks);
        EXPECT_EQ(rig.keyboard.strings(), clean.strings);
        EXPECT_TRUE(rig.keyboard.protocolErrors().empty());
    }
}

TEST(InterruptedRun, SecondRequestStopsAfterTheWaitAndTheAdviceRecovers)
{
    const CleanRun &clean = cleanRun();
    int cutShort = 0;
    int firstRecoveryRunsMisread = 0;
    int strays = 0;
    for (std::size_t w = 0; w < clean.waits.size(); ++w) {
        const std::size_t at = clean.waits[w];
        SCOPED_TRACE("two requests during wait " + std::to_string(w) + ", trace line "
                     + std::to_string(at));
        Rig rig;
        std::size_t waits = 0;
        rig.onWait = [&](int) {
            if (waits++ == w) {
                rig.cancel.request();
                rig.cancel.request();
            }
        };
        KeyTables tables = targetTables();
        const Status status = rig.link.programAllPositions(tables, {});

        // Inside a sequence with bytes still to come: the wait ends, then
        // only 0xF4 and the mask. Anywhere else it stops as for one request.
        const bool inside = clean.trace[at] == "wait 100" && clean.trace[at + 1] != "out 60 F4";
        Lines expected(clean.trace.begin(),
                       clean.trace.begin()
                           + long(inside ? at + 1 : endOfSequence(clean.trace, at)));
        if (inside) {
            ++cutShort;
            expected.insert(expected.end(), {"out 60 F4", "in 21 BA", "out 21 B8"});
        }
        ASSERT_EQ(rig.trace.lines, expected);
        EXPECT_EQ(rig.keyboard.maskRegister(), 0xB8);
        EXPECT_FALSE(rig.link.busy());
        if (!inside)
            continue;
        EXPECT_NE(status.message.find("the run stopped at once inside "), std::string::npos)
            << status.message;
        EXPECT_NE(status.message.find(HalfSentRunAdvice), std::string::npos) << status.message;

        // The advice: program every position twice. The first run may be
        // misread at its first position (and then stops there).
        const Status first = rig.runAgain();
        if (!first) {
            ++firstRecoveryRunsMisread;
            EXPECT_EQ(first.message.rfind("key 1: the keyboard would misread its bytes", 0), 0u)
                << first.message;
        }
        ASSERT_TRUE(rig.runAgain());
        EXPECT_EQ(rig.keyboard.strings(), clean.strings);

        // Exactly what the run nobody interrupted left, but for an entry the
        // message announced under an address that no position uses.
        auto keys = rig.keyboard.keys();
        auto locks = rig.keyboard.locks();
        if (status.message.find("lock number F4") != std::string::npos
            && !clean.locks.contains(0xF4))
            strays += static_cast<int>(locks.erase(0xF4));
        if (const auto matrix = status.message.find("matrix byte "); matrix != std::string::npos) {
            const auto byte = static_cast<std::uint8_t>(
                std::stoi(status.message.substr(matrix + 12, 2), nullptr, 16));
            if (!clean.keys.contains(byte))
                strays += static_cast<int>(keys.erase(byte));
        }
        EXPECT_EQ(keys, clean.keys);
        EXPECT_EQ(locks, clean.locks);
    }
    // The table really went through the cases the advice speaks of.
    EXPECT_GT(cutShort, 300);
    EXPECT_GT(firstRecoveryRunsMisread, 0);
    EXPECT_GT(strays, 0);
}

// --- single commands ---------------------------------------------------------

struct CommandCase
{
    const char *name;
    std::function<Status(KeyboardLink &, const KeyTables &)> run;
    Bytes bytes; // before the closing 0xF4
    const char *advice;
};

void PrintTo(const CommandCase &c, std::ostream *out)
{
    *out << c.name;
}

// The bytes are written out as the shipped tables give them: key 27 at
// matrix byte 1A, code 43 "1C", attribute 2 "02"; key 1 a string of codes 22
// to 37 at matrix byte 18.
std::vector<CommandCase> commandCases()
{
    return {
        {"KeyDelay", [](KeyboardLink &l, const KeyTables &) { return l.sendKeyDelay(90); },
         Bytes {0xEA, 0x81, 0xE8, 0x5A, 0x00}, HalfSentKeyDelayAdvice},
        {"SingleKey",
         [](KeyboardLink &l, const KeyTables &tables) {
             return l.ProgramSingleKey(tables, 27, 43, 2);
         },
         Bytes {0xEA, 0x1A, 0xE9, 0x1C, 0x02}, HalfSentRunAdvice},
        {"StringKey",
         [](KeyboardLink &l, const KeyTables &tables) {
             return l.ProgramStringKey(tables, 1, tables.KeyTable[1].Codes);
         },
         Bytes {0xEA, 0x18, 0xE9, 0x00, 0x01, 0xEA, 0x01, 0xE8, 0x3D, 0x3E, 0x46, 0x45, 0x4E,
                0x55, 0x66, 0x0D, 0x15, 0x1D, 0x24, 0x2D, 0x2C, 0x35, 0x3C, 0x43, 0x00},
         HalfSentRunAdvice},
        {"KeyLock",
         [](KeyboardLink &l, const KeyTables &tables) {
             return l.ProgramKeyLock(tables, 3, 43, 2);
         },
         Bytes {0xEB, 0x03, 0x1C, 0x02}, HalfSentRunAdvice},
        {"CommandFrame",
         [](KeyboardLink &l, const KeyTables &) {
             return l.CommandFrame(Bytes {0xEA, 0x18, 0xE9, 0x1C, 0x00});
         },
         Bytes {0xEA, 0x18, 0xE9, 0x1C, 0x00}, HalfSentRunAdvice},
    };
}

class CommandCancelTest : public ::testing::TestWithParam<CommandCase>
{
};

TEST_P(CommandCancelTest, RequestBeforeTheStartSendsNothing)
{
    const CommandCase &c = GetParam();
    test::LinkHarness h;
    Cancellation cancel;
    h.link.setCancellation(&cancel);
    cancel.requestStop();
    const Status status = c.run(h.link, targetTables());
    EXPECT_EQ(status.message,
              "nothing was sent to the keyboard: the command was cancelled before it started");
    EXPECT_TRUE(h.trace.lines.empty());
    EXPECT_TRUE(h.confirmations.empty());
    EXPECT_FALSE(h.keyboard.accessOpen());
    EXPECT_FALSE(h.link.busy());
}

TEST_P(CommandCancelTest, FirstRequestLetsTheSequenceFinish)
{
    const CommandCase &c = GetParam();
    for (std::size_t w = 0; w < c.bytes.size(); ++w) {
        SCOPED_TRACE("request during wait " + std::to_string(w));
        test::LinkHarness h;
        Cancellation cancel;
        h.link.setCancellation(&cancel);
        std::size_t waits = 0;
        h.onWait = [&](int) {
            if (waits++ == w)
                cancel.request();
        };
        EXPECT_TRUE(c.run(h.link, targetTables()));
        EXPECT_EQ(h.trace.lines, test::frameTrace(0xB8, c.bytes));
    }
}

TEST_P(CommandCancelTest, SecondRequestCutsItShortAndSendingItTwiceRecovers)
{
    const CommandCase &c = GetParam();
    const KeyTables &tables = targetTables();
    test::LinkHarness reference;
    ASSERT_TRUE(c.run(reference.link, tables));

    for (std::size_t w = 0; w + 1 < c.bytes.size(); ++w) {
        SCOPED_TRACE("two requests during wait " + std::to_string(w));
        test::LinkHarness h;
        Cancellation cancel;
        h.link.setCancellation(&cancel);
        std::size_t waits = 0;
        h.onWait = [&](int) {
            if (waits++ == w) {
                cancel.request();
                cancel.request();
            }
        };
        const Status status = c.run(h.link, tables);
        Lines expected
            = test::frameTrace(0xB8, Bytes(c.bytes.begin(), c.bytes.begin() + long(w) + 1));
        EXPECT_EQ(h.trace.lines, expected);
        EXPECT_EQ(status.message.rfind("the command was stopped at once after "
                                           + std::to_string(w + 1) + " of its "
                                           + std::to_string(c.bytes.size()) + " bytes",
                                       0),
                  0u)
            << status.message;
        EXPECT_NE(status.message.find(c.advice), std::string::npos);
        EXPECT_EQ(h.keyboard.maskRegister(), 0xB8);

        if (c.advice != HalfSentKeyDelayAdvice)
            continue; // programming commands: the whole-run table above
        cancel.reset();
        h.onWait = {};
        (void)c.run(h.link, tables); // may be misread
        ASSERT_TRUE(c.run(h.link, tables));
        EXPECT_EQ(h.keyboard.heldKeyDelay(), reference.keyboard.heldKeyDelay());
        EXPECT_EQ(h.keyboard.keys(), reference.keyboard.keys());
        EXPECT_EQ(h.keyboard.strings(), reference.keyboard.strings());
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandCancelTest, ::testing::ValuesIn(commandCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CommandCancel, RequestWhileTheConfirmationIsOpenSendsNothing)
{
    test::LinkHarness h;
    Cancellation cancel;
    h.link.setCancellation(&cancel);
    h.onConfirm = [&] {
        cancel.requestStop(); // the program is told to quit meanwhile
    };
    const Status status = h.link.ProgramKeyLock(targetTables(), 3, 43, 2);
    EXPECT_EQ(h.confirmations.size(), 1u);
    EXPECT_EQ(status.message,
              "nothing was sent to the keyboard: the command was cancelled before it started");
    EXPECT_TRUE(h.trace.lines.empty());
    EXPECT_TRUE(h.keyboard.locks().empty());
}

// --- what the keyboard would misread -----------------------------------------

TEST(Misread, HalfSentCommandIsNeverReportedAsASuccess)
{
    // A run that once stopped right after a command byte without its 0xF4
    // (a wait that threw) left the keyboard mid-command. The next run's first
    // bytes finish that command, so key 1 is not programmed: the run must say
    // so, not "Process ok!".
    Rig rig;
    int waits = 0;
    rig.onWait = [&](int) {
        if (++waits == 2)
            throw std::runtime_error("gone");
    };
    KeyTables tables = targetTables();
    EXPECT_THROW(rig.link.programAllPositions(tables, {}), std::runtime_error);
    EXPECT_TRUE(rig.keyboard.commandPending());

    const Status status = rig.runAgain();
    EXPECT_FALSE(status);
    EXPECT_EQ(status.message.rfind("key 1: the keyboard would misread its bytes (", 0), 0u)
        << status.message;
    EXPECT_NE(status.message.find("Key 1 was misread; keys 2 to 78 and key-lock positions 1 to "
                                  "6 were not sent."),
              std::string::npos)
        << status.message;
    EXPECT_NE(rig.keyboard.keys().at(0x18), cleanRun().keys.at(0x18));
}

TEST(Misread, EachCommandFailsWhenTheKeyboardWouldMisreadItsBytes)
{
    // Code 150 has no table entry and goes out as 0x00, which ends the
    // string's list early; the codes after it are read as stray bytes.
    KeyTables tables = targetTables();
    ASSERT_TRUE(tables.MakeCodeKeyTable[150].empty());
    KeyDef &key5 = tables.KeyTable[5];
    key5.IsString = true;
    key5.Codes = {};
    key5.Codes[1] = 43;
    key5.Codes[2] = 150;
    key5.Codes[3] = 55;

    test::LinkHarness h;
    const Status single = h.link.ProgramStringKey(tables, 5, key5.Codes);
    EXPECT_EQ(single.message.rfind("the keyboard would misread the bytes sent: byte ", 0), 0u)
        << single.message;

    test::LinkHarness run;
    const Status status = run.link.programAllPositions(tables, {});
    EXPECT_EQ(status.message.rfind("key 5: the keyboard would misread its bytes (byte ", 0), 0u)
        << status.message;
    EXPECT_NE(status.message.find("Keys 1 to 4 were programmed, key 5 misread; keys 6 to 78 and "
                                  "key-lock positions 1 to 6 were not sent."),
              std::string::npos)
        << status.message;
    // Stopped there: the frame of key 5 was the last one.
    EXPECT_EQ(count(run.trace.lines, "out 60 F4"), 5u);
}

TEST(RunMessages, SayWhichPositionsWentOut)
{
    // A request during the wait ahead of each of these positions.
    struct Case
    {
        int stopBefore; // run step 1..84
        const char *message;
    };
    const Case cases[] = {
        {2,
         "the run stopped after key 1: key 1 was programmed; keys 2 to 78 and key-lock "
         "positions 1 to 6 were not. Program every position again to finish."},
        {79,
         "the run stopped after key 78: keys 1 to 78 were programmed; key-lock positions 1 "
         "to 6 were not. Program every position again to finish."},
        {80,
         "the run stopped after key-lock position 1: keys 1 to 78 and key-lock position 1 "
         "were programmed; key-lock positions 2 to 6 were not. Program every position again "
         "to finish."},
        {84,
         "the run stopped after key-lock position 5: keys 1 to 78 and key-lock positions 1 "
         "to 5 were programmed; key-lock position 6 was not. Program every position again to "
         "finish."},
    };
    for (const Case &c : cases) {
        test::LinkHarness h;
        Cancellation cancel;
        h.link.setCancellation(&cancel);
        int starts = 0;
        h.onWait = [&](int ms) {
            // Each position starts with a 180 ms wait after another one (or none).
            if (ms == PositionDelayMs && ++starts == 2 * c.stopBefore - 1)
                cancel.requestStop();
        };
        KeyTables tables = targetTables();
        EXPECT_EQ(h.link.programAllPositions(tables, {}).message, c.message);
    }
}

TEST(RunMessages, RefusedAccessSaysOnlyThatNothingWasSent)
{
    test::LinkHarness h;
    h.keyboard.setAccessDenied(true, "grant access with setcap");
    KeyTables tables = targetTables();
    const Status status = h.link.programAllPositions(tables, {});
    EXPECT_EQ(status.message, "nothing was sent to the keyboard: grant access with setcap");
}

} // namespace
} // namespace vextrel
