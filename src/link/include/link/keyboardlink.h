#pragma once

#include "core/status.h"
#include "core/tables.h"
#include "link/portaccess.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vextrel {

class Cancellation;
class TraceSink; // receives "in 21 B8" / "out 60 EA" / "wait 100" lines

// How PaceDelay passes its time. The GUI installs one that runs a Qt event
// loop for the interval; tests and --fast install one that returns at once.
// The default sleeps the thread.
using WaitStrategy = std::function<void(int ms)>;

// The default WaitStrategy: sleeps the calling thread at least ms milliseconds
// (no spinning); returns at once for 0.
void sleepWait(int ms);

// Shown before a single key or key-lock command touches a port (not during
// Program All). Blocks until the user has read it.
using ConfirmCallback = std::function<void(const std::string &message)>;

// Progress of a whole-keyboard run: 1..78 after each key, 79 after the keys,
// 80..85 after each key-lock position.
using ProgressCallback = std::function<void(int value)>;

// What the keyboard sent back during the commands of a link, for a backend
// that reads it (PortAccess::readsReplies).
struct KeyboardReplies
{
    int acknowledgements = 0; // FA
    int resendRequests = 0; // FE: logged, never answered by sending again
    int resets = 0; // AA: the keyboard started afresh; the command stops
    int other = 0; // anything else: keys the user typed, logged only
    std::string summary() const; // one line for the user
};

// Talks to the keyboard through a PortAccess: the paced command frame, the
// programming commands, the key delay command and the whole-keyboard run.
// Only one command sequence may be under way at a time; a second one started
// from inside a wait (events keep flowing) is refused, never mixed in.
//
// The link writes every port event it makes and every paced wait to its trace.
//
// Every byte is followed by its full wait, whatever happens: a cancellation
// request (see Cancellation) is looked at before a command starts, between
// the positions of a run and after each wait, never by cutting a wait short.
// After each sequence the link asks the port whether the keyboard would have
// misread what it was sent (PortAccess::problems()); if so the command fails.
//
// Each command run (one whole-keyboard run, one programming command, one key
// delay command) is bracketed by the port's beginRun and endRun. Where the
// port reads the keyboard's replies, they are read after each byte's wait and
// written to the trace as "reply XX" lines; the closing 0xF4 must be answered
// by 0xFA (unless the check is off), and a keyboard reset (0xAA) stops the
// command. No byte is ever sent again on the keyboard's request.
class KeyboardLink
{
public:
    explicit KeyboardLink(PortAccess &port);

    PortAccess &port() { return m_port; }

    void setWaitStrategy(WaitStrategy wait); // an empty one restores sleepWait
    // How finishFrameUnderWay passes its time, where no event loop may run:
    // sleepWait unless tests stand in (an empty one restores sleepWait).
    void setFinishingWait(WaitStrategy wait);
    void setConfirmCallback(ConfirmCallback confirm);
    void setTrace(TraceSink *trace); // may be null
    // The requests this link obeys; null (the default) for none.
    void setCancellation(Cancellation *cancel);
    // Whether a command fails when the keyboard does not acknowledge its
    // closing 0xF4 (on by default; only for a backend that reads replies).
    void setAcknowledgeCheck(bool on);
    const KeyboardReplies &replies() const { return m_replies; }

    // True while a command sequence (or a whole run) is under way.
    bool busy() const;

    // Waits at least ms milliseconds through the wait strategy (recorded in
    // the trace). A negative ms waits as 0: the strategy still runs once, so
    // pending events are processed. May be called while busy.
    void PaceDelay(int ms);

    // Frame around one command sequence: mask IRQ1, write each byte to 0x60
    // with 100 ms after it, write 0xF4, then put IRQ1 back as it was found
    // (the other mask bits are written back as read at that moment).
    // Fails, writing nothing, when port access is refused, another sequence
    // is under way or a cancellation was requested. A second cancellation
    // request during the sequence stops it after the wait in progress: the
    // remaining bytes are not sent, the 0xF4 and the mask still are, and the
    // command fails saying how to recover.
    Status CommandFrame(std::span<const std::uint8_t> bytes);

    // The programming commands. Indices outside their tables are sent as the
    // empty entry's 0x00. The single key and key-lock commands pass their
    // confirmation to the callback first unless a whole-keyboard run is under
    // way (ProgramAllScope::running); the confirmation is not shown when port
    // access is refused, and a cancellation requested while it is shown
    // refuses the command.
    Status ProgramKeyLock(const KeyTables &tables, int lock, int codeIndex, int attrIndex);
    Status ProgramSingleKey(const KeyTables &tables, int key, int codeIndex, int attrIndex);
    Status ProgramStringKey(const KeyTables &tables, int key,
                            const std::array<std::int16_t, 17> &codes);
    Status sendKeyDelay(int value); // 0..255; anything else fails and sends nothing

    // The whole-keyboard run: keys 1..78 then key-lock positions 1..6, 180 ms
    // before and after each, each position's bytes as runStepBytes gives
    // them. Holds a ProgramAllScope for the run (one the caller holds already
    // keeps the flag set after it). Stops at the first failure; a refused
    // port access is found before anything is sent. A cancellation request
    // stops the run after the position under way (a second one inside it);
    // the message says which positions went out.
    Status programAllPositions(KeyTables &tables, const ProgressCallback &progress);

    // A run over some positions only: the run steps given (1..78 the keys,
    // 79..84 the key-lock positions, in run order), each framed as in the
    // whole run (180 ms before and after, runStepBytes), with the same
    // scope, access check, port run, stops and messages, which name the
    // positions of this run. progress gets the number of positions sent so
    // far (1..steps.size()). No steps: nothing happens, the port untouched.
    Status programPositions(KeyTables &tables, std::span<const int> steps,
                            const ProgressCallback &progress);

    // The end of the process during a command (a library's exit(), such as
    // the one Qt makes when the X connection breaks, or the end of main):
    // completes the frame under way as it would have gone on, the wait in
    // progress run out and each remaining byte with its 100 ms, then the
    // closing 0xF4 and the interrupt mask, and gives port access up. The waits
    // are real sleeps here (setFinishingWait): no event loop can run any more. A second stop
    // request cuts the rest of the bytes as it does in a frame. Written to the
    // trace like every other port event. Does nothing while no frame is open.
    // Called by finishSequenceAtExit() for the link whose frame is open.
    void finishFrameUnderWay();

private:
    class Sequence;
    struct FrameOutcome;
    struct OpenFrame;
    class FrameGuard;

    // Runs command as the one sequence under way: refused while another
    // runs, and with the text cancelled when a stop was requested before it
    // started.
    template<typename Command> Status exclusively(const Command &command, const char *cancelled);
    Status wholeRun(KeyTables &tables, std::span<const int> steps, bool whole,
                    const ProgressCallback &progress);
    Status confirmedFrame(const KeyTables &tables, const std::string &message,
                          std::span<const std::uint8_t> bytes);
    Status refusedWhileBusy() const;
    bool stopRequested() const;
    bool stopAtOnceRequested() const;
    std::string refusalReason() const;
    Status probeAccess();
    FrameOutcome frame(std::span<const std::uint8_t> bytes);
    template<typename Body> Status withRun(const Body &body);
    bool takeReplies(int waitMs, std::optional<std::uint8_t> until, bool *sawUntil = nullptr);
    void sendRestOfFrame(OpenFrame &open);
    void closeFrame(OpenFrame &open);
    void takeAcknowledgement(OpenFrame &open);
    Status sendFrame(std::span<const std::uint8_t> bytes, bool keyDelay);
    Status sentFrame(std::span<const std::uint8_t> bytes, bool keyDelay);
    Status runPositions(KeyTables &tables, std::span<const int> steps, bool whole,
                        const ProgressCallback &progress);
    static std::string frameTrouble(const FrameOutcome &outcome, std::size_t total);
    std::uint8_t readPort(std::uint16_t port);
    void writePort(std::uint16_t port, std::uint8_t value);
    Status confirmed(const KeyTables &tables, const std::string &message);

    PortAccess &m_port;
    WaitStrategy m_wait;
    WaitStrategy m_finishingWait;
    ConfirmCallback m_confirm;
    TraceSink *m_trace = nullptr;
    Cancellation *m_cancel = nullptr;
    bool m_busy = false;
    bool m_checkAcknowledge = true;
    KeyboardReplies m_replies;
    bool m_leftShiftDown = false; // so that its release (AA) is not taken as a reset
    OpenFrame *m_open = nullptr; // the frame between its mask and its hand-back
    bool m_finishing = false; // finishFrameUnderWay: sleep instead of the strategy
    std::chrono::steady_clock::time_point m_waitEnds {}; // of the wait in progress
};

// Completes the frame under way of the link that runs a command, before the
// process ends (see KeyboardLink::finishFrameUnderWay); between the frames of
// a run there is nothing to complete. A backend that holds the port for a
// whole run gives it back here too. Safe at any moment on the thread that
// runs the link; from another thread it refuses new frames and waits (at
// most a frame's paced time) for the open one to close.
void finishSequenceAtExit();

// Makes finishSequenceAtExit run whenever the process ends through exit(),
// quick_exit() or a return from main. Once per process; later calls do
// nothing. The command line and the window call it before their first
// command.
void finishSequencesOnExit();

// What to do after a command was cut short, as the failure messages say it.
// A programming command or run: program every position twice. The key delay
// command: send it twice.
extern const char HalfSentRunAdvice[];
extern const char HalfSentKeyDelayAdvice[];

} // namespace vextrel
