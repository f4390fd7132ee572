#include "link/keyboardlink.h"

#include "core/numbers.h"
#include "core/programallscope.h"
#include "link/cancellation.h"
#include "link/commandbytes.h"
#include "link/trace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace vextrel {

namespace {

Status linkFailure(std::string message)
{
    return Status::failure(std::string(), std::move(message));
}

std::string number(std::size_t value)
{
    return std::to_string(value);
}

// "keys 1 to 12 were" / "key 1 was".
std::string positionsWere(std::span<const int> steps)
{
    return runStepsText(steps) + (steps.size() > 1 ? " were" : " was");
}

std::string capitalised(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// For the end of the process: the link running a command (or a run), the
// thread that runs it, whether one of its frames is open, and whether the
// process has begun to end (no frame starts then).
std::atomic<KeyboardLink *> g_linkUnderWay {nullptr};
std::atomic<std::thread::id> g_linkThread {};
std::atomic<bool> g_frameOpen {false};
std::atomic<bool> g_exiting {false};

const char CancelledBeforeStart[]
    = "nothing was sent to the keyboard: the command was cancelled before it started";
const char CancelledRunBeforeStart[]
    = "nothing was sent to the keyboard: the run was cancelled before it started";

} // namespace

const char HalfSentRunAdvice[]
    = "The keyboard may hold a half-sent command. Program every position twice: the first run "
      "puts the keyboard back in step and may itself be misread at its first position (the "
      "emulated keyboard then stops it there), the second programs every position.";
const char HalfSentKeyDelayAdvice[]
    = "The keyboard may hold a half-sent command. Send the key delay twice: the first puts the "
      "keyboard back in step and may itself be misread (the emulated keyboard then says so), the "
      "second sets the delay.";

// How one command frame ended.
struct KeyboardLink::FrameOutcome
{
    enum Kind {
        Sent, // every byte, the 0xF4 and the mask
        Refused, // port access refused: nothing written
        CutShort, // stopped at once: part of the bytes, then the 0xF4 and the mask
        Misread, // everything went out, but the keyboard would misread it
        WriteFailed, // the controller refused a byte; the rest was not sent
        KeyboardReset, // the keyboard reset itself (0xAA); the rest was not sent
        Unacknowledged, // everything went out, but the 0xF4 got no 0xFA
    };
    Kind kind = Sent;
    std::string detail; // why access was refused, or what would be misread
    std::size_t bytesSent = 0; // data bytes before the closing 0xF4
};

// One frame from the moment IRQ1 is masked to the moment port access is
// given up: what has gone out, so that whoever completes it (the frame
// itself or finishFrameUnderWay at the end of the process) knows where to go on.
struct KeyboardLink::OpenFrame
{
    std::span<const std::uint8_t> bytes;
    std::uint8_t irq1Before = 0; // IRQ1's bit in the mask before the frame
    std::size_t sent = 0; // data bytes written
    bool cut = false; // stopped at once before the last byte
    bool enableSent = false; // the closing 0xF4 went out
    bool closed = false; // mask put back, port access given up
    // What stopped the frame short or left it unconfirmed, from the
    // keyboard's replies or the port: WriteFailed, KeyboardReset or
    // Unacknowledged (Sent when nothing did).
    FrameOutcome::Kind trouble = FrameOutcome::Sent;
    std::string detail;
};

// Makes a frame the one the end of the process completes, and closes it
// (mask and port access, no 0xF4: the wait that threw may not have run its
// course, and no byte goes out unpaced) should a wait strategy throw.
class KeyboardLink::FrameGuard
{
public:
    FrameGuard(KeyboardLink &link, OpenFrame &open)
        : m_link(link)
        , m_open(open)
    {
        m_link.m_open = &m_open;
        g_frameOpen.store(true);
    }
    ~FrameGuard()
    {
        if (!m_open.closed)
            m_link.closeFrame(m_open);
        m_link.m_open = nullptr;
        g_frameOpen.store(false);
    }
    FrameGuard(const FrameGuard &) = delete;
    FrameGuard &operator=(const FrameGuard &) = delete;

private:
    KeyboardLink &m_link;
    OpenFrame &m_open;
};

namespace {

constexpr std::uint8_t ReplyAcknowledge = 0xFA;
constexpr std::uint8_t ReplyResend = 0xFE;
constexpr std::uint8_t ReplyReset = 0xAA; // also left Shift's release
constexpr std::uint8_t LeftShiftMake = 0x2A;
// How long the closing 0xF4 may take to be acknowledged. A keyboard answers
// within a few milliseconds.
constexpr int AcknowledgeWaitMs = 100;

const char NoAcknowledge[]
    = "the keyboard did not acknowledge the end of the command (no FA after F4): is it "
      "connected to the PS/2 port? (--no-ack-check turns this check off for a keyboard that "
      "does not answer)";

// The recovery advice after a frame over bytes was cut after sent of them.
std::string cutShortAdvice(std::span<const std::uint8_t> bytes, std::size_t sent,
                           const char *advice)
{
    std::string text = advice;
    // The closing 0xF4 is taken as the lock number when it follows the
    // key-lock command byte itself; that entry is never overwritten.
    if (sent == 1 && bytes[0] == CmdLockEntry)
        text += " The keyboard also keeps an entry under lock number F4, which no key-lock "
                "position uses and no command removes.";
    // Inside the code list of a string (EA m E9 00 n EA n E8 codes... 00) the
    // 0xF4 and the bytes after it are taken as codes; a list that overflows
    // makes the next bytes read as an entry under the string's number n.
    constexpr std::size_t ListStart = 8;
    const bool stringFrame = bytes.size() > ListStart && bytes[0] == CmdAddress
        && bytes[2] == CmdKeyEntry && bytes[5] == CmdAddress && bytes[7] == CmdCodeList;
    if (stringFrame && sent >= ListStart && sent < bytes.size())
        text += " The first run may also leave a key entry under matrix byte " + upperHex(bytes[6])
            + " (the string's number), which stays unless a key position uses that byte.";
    return text;
}

} // namespace

void sleepWait(int ms)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // sleep_until may wake early on some systems; go back to sleep until the
    // deadline has really passed.
    while (Clock::now() < deadline)
        std::this_thread::sleep_until(deadline);
}

// Marks the link busy for the lifetime of one command sequence or run, and
// makes it the one the end of the process looks at.
class KeyboardLink::Sequence
{
public:
    explicit Sequence(KeyboardLink &link)
        : m_link(link)
        , m_previous(g_linkUnderWay.load())
        , m_previousThread(g_linkThread.load())
    {
        m_link.m_busy = true;
        g_linkThread.store(std::this_thread::get_id());
        g_linkUnderWay.store(&m_link);
    }
    ~Sequence()
    {
        m_link.m_busy = false;
        g_linkUnderWay.store(m_previous);
        g_linkThread.store(m_previousThread);
    }
    Sequence(const Sequence &) = delete;
    Sequence &operator=(const Sequence &) = delete;

private:
    KeyboardLink &m_link;
    KeyboardLink *m_previous;
    std::thread::id m_previousThread;
};

KeyboardLink::KeyboardLink(PortAccess &port)
    : m_port(port)
    , m_wait(sleepWait)
    , m_finishingWait(sleepWait)
{
}

void KeyboardLink::setWaitStrategy(WaitStrategy wait)
{
    m_wait = wait ? std::move(wait) : WaitStrategy(sleepWait);
}

void KeyboardLink::setFinishingWait(WaitStrategy wait)
{
    m_finishingWait = wait ? std::move(wait) : WaitStrategy(sleepWait);
}

void KeyboardLink::setConfirmCallback(ConfirmCallback confirm)
{
    m_confirm = std::move(confirm);
}

std::string KeyboardReplies::summary() const
{
    return "keyboard replies: " + std::to_string(acknowledgements) + " acknowledgements (FA), "
        + std::to_string(resendRequests) + " resend requests (FE), " + std::to_string(resets)
        + " resets (AA), " + std::to_string(other) + " other bytes (keys typed)";
}

void KeyboardLink::setAcknowledgeCheck(bool on)
{
    m_checkAcknowledge = on;
}

void KeyboardLink::setTrace(TraceSink *trace)
{
    m_trace = trace;
}

bool KeyboardLink::busy() const
{
    return m_busy;
}

void KeyboardLink::PaceDelay(int ms)
{
    if (ms < 0)
        ms = 0;
    if (m_trace)
        m_trace->event(traceWait(ms));
    m_waitEnds = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    if (m_finishing)
        m_finishingWait(ms);
    else
        m_wait(ms);
}

Status KeyboardLink::refusedWhileBusy() const
{
    return linkFailure("another keyboard command is still running; "
                       "nothing was sent, try again when it has finished");
}

void KeyboardLink::setCancellation(Cancellation *cancel)
{
    m_cancel = cancel;
}

bool KeyboardLink::stopRequested() const
{
    return m_cancel && m_cancel->requested();
}

bool KeyboardLink::stopAtOnceRequested() const
{
    return m_cancel && m_cancel->level() == Cancellation::Level::AtOnce;
}

std::uint8_t KeyboardLink::readPort(std::uint16_t port)
{
    const std::uint8_t value = m_port.GetPortVal(port);
    if (m_trace)
        m_trace->event(traceIn(port, value));
    return value;
}

void KeyboardLink::writePort(std::uint16_t port, std::uint8_t value)
{
    if (m_trace)
        m_trace->event(traceOut(port, value));
    m_port.SetPortVal(port, value);
}

std::string KeyboardLink::refusalReason() const
{
    std::string reason = m_port.errorText();
    return reason.empty() ? std::string("port access could not be had") : reason;
}

Status KeyboardLink::probeAccess()
{
    if (!m_port.InitializeWinIo())
        return linkFailure("nothing was sent to the keyboard: " + refusalReason());
    m_port.ShutdownWinIo();
    return Status::success();
}

KeyboardLink::FrameOutcome KeyboardLink::frame(std::span<const std::uint8_t> bytes)
{
    FrameOutcome outcome;
    if (g_exiting.load()) {
        outcome.kind = FrameOutcome::Refused;
        outcome.detail = "the program is ending";
        return outcome;
    }
    if (!m_port.InitializeWinIo()) {
        outcome.kind = FrameOutcome::Refused;
        outcome.detail = refusalReason();
        return outcome;
    }
    const std::size_t problemsBefore = m_port.problems().size();

    OpenFrame open;
    open.bytes = bytes;
    const std::uint8_t mask = readPort(MaskPort);
    writePort(MaskPort, static_cast<std::uint8_t>(mask | Irq1Bit));
    // IRQ1 goes back to what it was here, not unconditionally unmasked: a
    // system that keeps the legacy controller fully masked must stay so.
    open.irq1Before = static_cast<std::uint8_t>(mask & Irq1Bit);
    {
        const FrameGuard guard(*this, open);
        sendRestOfFrame(open);
    }

    outcome.bytesSent = open.sent;
    if (open.cut) {
        outcome.kind = FrameOutcome::CutShort;
    } else if (open.trouble != FrameOutcome::Sent) {
        outcome.kind = open.trouble;
        outcome.detail = open.detail;
    }
    const std::vector<std::string> &problems = m_port.problems();
    if (outcome.kind == FrameOutcome::Sent && problems.size() > problemsBefore) {
        outcome.kind = FrameOutcome::Misread;
        for (std::size_t k = problemsBefore; k < problems.size(); ++k)
            outcome.detail += (k > problemsBefore ? "; " : "") + problems[k];
    }
    return outcome;
}

bool KeyboardLink::takeReplies(int waitMs, std::optional<std::uint8_t> until, bool *sawUntil)
{
    if (!m_port.readsReplies())
        return false;
    bool reset = false;
    for (const std::uint8_t byte : m_port.readReplies(waitMs, until)) {
        if (m_trace)
            m_trace->event(traceReply(byte));
        if (sawUntil && until && byte == *until)
            *sawUntil = true;
        switch (byte) {
        case ReplyAcknowledge:
            ++m_replies.acknowledgements;
            break;
        case ReplyResend:
            ++m_replies.resendRequests;
            break;
        case ReplyReset:
            // After left Shift's make (2A) an AA is its release, typed by the user.
            if (m_leftShiftDown) {
                m_leftShiftDown = false;
                ++m_replies.other;
                break;
            }
            ++m_replies.resets;
            reset = true;
            break;
        default:
            if (byte == LeftShiftMake)
                m_leftShiftDown = true;
            ++m_replies.other;
            break;
        }
    }
    return reset;
}

// Runs body as one command run of the port: beginRun before, endRun after
// (also when body fails or throws). A port that could not be given back
// makes the command fail, whatever went out.
template<typename Body> Status KeyboardLink::withRun(const Body &body)
{
    if (!m_port.beginRun())
        return linkFailure("nothing was sent to the keyboard: " + refusalReason());
    struct Ender
    {
        PortAccess &port;
        bool ended = false;
        std::string end()
        {
            ended = true;
            return port.endRun();
        }
        ~Ender()
        {
            if (!ended)
                port.endRun();
        }
    } ender {m_port};
    Status status = body();
    const std::string back = ender.end();
    if (back.empty())
        return status;
    if (status)
        return linkFailure("the command went out, but " + back);
    return linkFailure(status.describe() + "; also, " + back);
}

// What a frame that did not go out as it should did, for the failure message.
std::string KeyboardLink::frameTrouble(const FrameOutcome &outcome, std::size_t total)
{
    switch (outcome.kind) {
    case FrameOutcome::WriteFailed:
        return "sending stopped after " + number(outcome.bytesSent) + " of its " + number(total)
            + " bytes: " + outcome.detail + " (is the keyboard connected to the PS/2 port?)";
    case FrameOutcome::KeyboardReset:
        return "the keyboard reset itself (it sent AA) after " + number(outcome.bytesSent)
            + " of the command's " + number(total)
            + " bytes and may have lost what it was being sent";
    case FrameOutcome::Unacknowledged:
        return NoAcknowledge;
    default:
        return outcome.detail;
    }
}

// The bytes of an open frame from where it stands, each followed by its
// wait, then the 0xF4, the mask and the hand-back of port access. A wait
// always runs its course; only then is a request looked at.
void KeyboardLink::sendRestOfFrame(OpenFrame &open)
{
    while (open.sent < open.bytes.size() && open.trouble == FrameOutcome::Sent) {
        if (open.sent > 0 && stopAtOnceRequested()) {
            open.cut = true;
            break;
        }
        writePort(DataPort, open.bytes[open.sent]);
        if (m_port.writeFailed()) {
            open.trouble = FrameOutcome::WriteFailed;
            open.detail = m_port.errorText();
            break;
        }
        ++open.sent;
        PaceDelay(ByteDelayMs);
        // The end of the process completed the frame inside that wait.
        if (open.closed)
            return;
        // A keyboard that reset itself has lost the command: nothing more of it.
        if (takeReplies(0, std::nullopt))
            open.trouble = FrameOutcome::KeyboardReset;
    }
    writePort(DataPort, CmdEnable);
    open.enableSent = true;
    takeAcknowledgement(open);
    closeFrame(open);
}

// The keyboard's answer to the closing 0xF4: an acknowledgement, unless the
// check is off (then whatever has come is only logged).
void KeyboardLink::takeAcknowledgement(OpenFrame &open)
{
    if (!m_port.readsReplies())
        return;
    bool acknowledged = false;
    const bool reset = takeReplies(m_checkAcknowledge ? AcknowledgeWaitMs : 0,
                                   std::optional<std::uint8_t>(ReplyAcknowledge), &acknowledged);
    if (open.trouble != FrameOutcome::Sent || open.cut)
        return;
    if (m_port.writeFailed()) {
        open.trouble = FrameOutcome::WriteFailed;
        open.detail = m_port.errorText();
    } else if (reset) {
        open.trouble = FrameOutcome::KeyboardReset;
    } else if (m_checkAcknowledge && !acknowledged) {
        open.trouble = FrameOutcome::Unacknowledged;
    }
}

void KeyboardLink::closeFrame(OpenFrame &open)
{
    const std::uint8_t mask = readPort(MaskPort);
    writePort(MaskPort, static_cast<std::uint8_t>((mask & ~Irq1Bit) | open.irq1Before));
    m_port.ShutdownWinIo();
    open.closed = true;
}

void KeyboardLink::finishFrameUnderWay()
{
    if (!m_open || m_open->closed)
        return;
    OpenFrame &open = *m_open;
    // No event loop may run from here on: it is what is ending the process.
    const bool finishing = m_finishing;
    m_finishing = true;
    // The wait in progress runs its course first.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        m_waitEnds - std::chrono::steady_clock::now());
    if (left.count() > 0)
        m_finishingWait(static_cast<int>(left.count()));
    if (!open.enableSent)
        sendRestOfFrame(open);
    else
        closeFrame(open);
    m_finishing = finishing;
}

void finishSequenceAtExit()
{
    g_exiting.store(true);
    KeyboardLink *link = g_linkUnderWay.load();
    if (!link)
        return;
    if (g_linkThread.load() == std::this_thread::get_id()) {
        // Nothing else of the command goes out: between the frames of a run
        // there is nothing to complete. A backend that holds the port for a
        // whole run hands it back here, after the frame.
        link->finishFrameUnderWay();
        // No destructor runs on the way out: the port is given back here.
        link->port().endRun();
        return;
    }
    // Another thread runs the frame and goes on with it while this one ends
    // the process; no new frame starts now. Waits at most the longest frame's
    // paced time (a string: 26 bytes) and a little more.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(4000);
    while (g_frameOpen.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void finishSequencesOnExit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit(finishSequenceAtExit);
        std::at_quick_exit(finishSequenceAtExit);
    });
}

Status KeyboardLink::sendFrame(std::span<const std::uint8_t> bytes, bool keyDelay)
{
    return withRun([&] { return sentFrame(bytes, keyDelay); });
}

Status KeyboardLink::sentFrame(std::span<const std::uint8_t> bytes, bool keyDelay)
{
    const FrameOutcome outcome = frame(bytes);
    switch (outcome.kind) {
    case FrameOutcome::WriteFailed:
    case FrameOutcome::KeyboardReset:
        return linkFailure(frameTrouble(outcome, bytes.size()) + ". "
                           + (keyDelay ? "Send the key delay again."
                                       : "Send the command again, or program every position."));
    case FrameOutcome::Unacknowledged:
        return linkFailure(frameTrouble(outcome, bytes.size()));
    case FrameOutcome::Sent:
        return Status::success();
    case FrameOutcome::Refused:
        return linkFailure("nothing was sent to the keyboard: " + outcome.detail);
    case FrameOutcome::CutShort:
        return linkFailure("the command was stopped at once after " + number(outcome.bytesSent)
                           + " of its " + number(bytes.size()) + " bytes. "
                           + cutShortAdvice(bytes, outcome.bytesSent,
                                            keyDelay ? HalfSentKeyDelayAdvice : HalfSentRunAdvice));
    case FrameOutcome::Misread:
        break;
    }
    return linkFailure("the keyboard would misread the bytes sent: " + outcome.detail);
}

template<typename Command>
Status KeyboardLink::exclusively(const Command &command, const char *cancelled)
{
    if (m_busy)
        return refusedWhileBusy();
    if (stopRequested())
        return linkFailure(cancelled);
    Sequence sequence(*this);
    return command();
}

Status KeyboardLink::CommandFrame(std::span<const std::uint8_t> bytes)
{
    return exclusively([&] { return sendFrame(bytes, false); }, CancelledBeforeStart);
}

Status KeyboardLink::confirmed(const KeyTables &tables, const std::string &message)
{
    if (ProgramAllScope::running(tables) || !m_confirm)
        return Status::success();
    // A confirmation ending in "OK" must not be shown for bytes that cannot
    // be sent, so port access is checked first.
    if (Status status = probeAccess(); !status)
        return status;
    m_confirm(message);
    // The program may have been asked to stop while the message was open.
    if (stopRequested())
        return linkFailure(CancelledBeforeStart);
    return Status::success();
}

Status KeyboardLink::confirmedFrame(const KeyTables &tables, const std::string &message,
                                    std::span<const std::uint8_t> bytes)
{
    if (Status status = confirmed(tables, message); !status)
        return status;
    return sendFrame(bytes, false);
}

Status KeyboardLink::ProgramKeyLock(const KeyTables &tables, int lock, int codeIndex, int attrIndex)
{
    return exclusively(
        [&] {
            return confirmedFrame(tables, keyLockMessage(tables, lock, codeIndex, attrIndex),
                                  keyLockBytes(tables, lock, codeIndex, attrIndex));
        },
        CancelledBeforeStart);
}

Status KeyboardLink::ProgramSingleKey(const KeyTables &tables, int key, int codeIndex,
                                      int attrIndex)
{
    return exclusively(
        [&] {
            return confirmedFrame(tables, singleKeyMessage(tables, key, codeIndex, attrIndex),
                                  singleKeyBytes(tables, key, codeIndex, attrIndex));
        },
        CancelledBeforeStart);
}

Status KeyboardLink::ProgramStringKey(const KeyTables &tables, int key,
                                      const std::array<std::int16_t, 17> &codes)
{
    return exclusively([&] { return sendFrame(stringKeyBytes(tables, key, codes), false); },
                       CancelledBeforeStart);
}

Status KeyboardLink::sendKeyDelay(int value)
{
    if (value < 0 || value > 255)
        return linkFailure("key delay " + std::to_string(value)
                           + " is outside 0 to 255; nothing was sent");
    return exclusively(
        [&] { return sendFrame(keyDelayBytes(static_cast<std::uint8_t>(value)), true); },
        CancelledBeforeStart);
}

Status KeyboardLink::programAllPositions(KeyTables &tables, const ProgressCallback &progress)
{
    std::vector<int> steps(RunPositions);
    for (int step = 1; step <= RunPositions; ++step)
        steps[static_cast<std::size_t>(step - 1)] = step;
    return exclusively([&] { return wholeRun(tables, steps, true, progress); },
                       CancelledRunBeforeStart);
}

Status KeyboardLink::programPositions(KeyTables &tables, std::span<const int> steps,
                                      const ProgressCallback &progress)
{
    return exclusively(
        [&] {
            if (steps.empty())
                return Status::success();
            return wholeRun(tables, steps, false, progress);
        },
        CancelledRunBeforeStart);
}

// The run itself, as the one sequence under way.
Status KeyboardLink::wholeRun(KeyTables &tables, std::span<const int> steps, bool whole,
                              const ProgressCallback &progress)
{
    const ProgramAllScope running(tables);

    // Refused access shows before the first wait, not 84 failures later.
    if (Status status = probeAccess(); !status)
        return status;
    return withRun([&] { return runPositions(tables, steps, whole, progress); });
}

// The positions of a run, with the port taken for the run. whole: every
// position, reported as a whole run reports them; else the steps given,
// each reported by how many have gone out.
Status KeyboardLink::runPositions(KeyTables &tables, std::span<const int> steps, bool whole,
                                  const ProgressCallback &progress)
{
    const Status cancelled = linkFailure(CancelledRunBeforeStart);
    const std::size_t total = steps.size();
    const char *finish = whole ? "Program every position again to finish."
                               : "Send them again to finish, or program every position.";

    auto report = [&](int value) {
        if (progress)
            progress(value);
    };
    // Stopped on request between two positions; done of them went out.
    auto stopped = [&](std::size_t done) {
        if (done == 0)
            return cancelled;
        return linkFailure("the run stopped after " + runStepName(steps[done - 1]) + ": "
                           + positionsWere(steps.first(done)) + " programmed; "
                           + positionsWere(steps.subspan(done)) + " not. " + finish);
    };

    // In a whole run keys 1..78 are steps 1..78 and report their own
    // number; key-lock position i is step 78 + i and reports 79 + i, after
    // the 79 that marks the end of the keys.
    for (std::size_t index = 0; index < total; ++index) {
        const int step = steps[index];
        if (stopRequested())
            return stopped(index);
        PaceDelay(PositionDelayMs);
        if (stopRequested())
            return stopped(index);

        const std::vector<std::uint8_t> bytes = runStepBytes(tables, step);
        const FrameOutcome outcome = frame(bytes);
        const std::size_t done = index;
        const auto sent = steps.first(done);
        const bool last = index + 1 == total;
        const std::string notSent
            = last ? "" : positionsWere(steps.subspan(index + 1)) + " not sent";
        switch (outcome.kind) {
        case FrameOutcome::Sent:
            break;
        case FrameOutcome::Refused:
            if (done == 0)
                return linkFailure("nothing was sent to the keyboard: " + outcome.detail);
            return linkFailure(runStepName(step) + ": not sent, port access failed: "
                               + outcome.detail + ". " + capitalised(positionsWere(sent))
                               + " programmed; " + positionsWere(steps.subspan(index)) + " not.");
        case FrameOutcome::CutShort:
            return linkFailure(
                "the run stopped at once inside " + runStepName(step) + ", after "
                + number(outcome.bytesSent) + " of its " + number(bytes.size())
                + " bytes: " + (done > 0 ? positionsWere(sent) + " programmed; " : std::string())
                + runStepName(step) + " was cut short" + (notSent.empty() ? "" : " and ") + notSent
                + ". " + cutShortAdvice(bytes, outcome.bytesSent, HalfSentRunAdvice));
        case FrameOutcome::WriteFailed:
        case FrameOutcome::KeyboardReset:
        case FrameOutcome::Unacknowledged:
            return linkFailure(
                runStepName(step) + ": " + frameTrouble(outcome, bytes.size()) + ". "
                + (done > 0 ? capitalised(positionsWere(sent)) + " programmed; " + runStepName(step)
                            : capitalised(runStepName(step)))
                + (outcome.kind == FrameOutcome::Unacknowledged ? " went out unconfirmed"
                                                                : " was cut short")
                + (notSent.empty() ? "" : "; ") + notSent + ". Program every position again.");
        case FrameOutcome::Misread:
            return linkFailure(runStepName(step) + ": the keyboard would misread its bytes ("
                               + outcome.detail + "). "
                               + (done > 0 ? capitalised(positionsWere(sent)) + " programmed, "
                                          + runStepName(step) + " misread"
                                           : capitalised(runStepName(step)) + " was misread")
                               + (notSent.empty() ? "" : "; ") + notSent + ".");
        }

        if (whole)
            report(step <= KeyCount ? step : step + 1);
        else
            report(static_cast<int>(index + 1));
        // Nothing follows the last position, so a request there changes nothing.
        if (!last && stopRequested())
            return stopped(index + 1);
        PaceDelay(PositionDelayMs);
        if (whole && step == KeyCount)
            report(KeyCount + 1);
    }
    return Status::success();
}

} // namespace vextrel
