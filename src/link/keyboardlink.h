#pragma once

#include "core/status.h"
#include "core/tables.h"
#include "link/portaccess.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vextrel {

class TraceSink; // receives "in 21 B8" / "out 60 EA" / "wait 100" lines

// How PaceDelay passes its time. The GUI installs one that runs a Qt event
// loop for the interval; tests and --fast install one that returns at once.
// The default sleeps the thread.
using WaitStrategy = std::function<void(int ms)>;

// Shown before a single key or key-lock command touches a port (not during
// Program All). Blocks until the user has read it.
using ConfirmCallback = std::function<void(const std::string &message)>;

// Progress of a whole-keyboard run: 1..78 after each key, 79 after the keys,
// 80..85 after each key-lock position.
using ProgressCallback = std::function<void(int value)>;

// Talks to the keyboard through a PortAccess: the paced command frame, the
// programming commands, the key delay command and the whole-keyboard run.
// Only one command sequence may be under way at a time; a second one started
// from inside a wait (events keep flowing) is refused, never mixed in.
class KeyboardLink
{
public:
    explicit KeyboardLink(PortAccess &port);

    PortAccess &port() { return m_port; }

    void setWaitStrategy(WaitStrategy wait);
    void setConfirmCallback(ConfirmCallback confirm);
    void setTrace(TraceSink *trace); // may be null

    // True while a command sequence (or a whole run) is under way.
    bool busy() const;

    // Waits at least ms milliseconds through the wait strategy (recorded in the trace).
    void PaceDelay(int ms);

    // Frame around one command sequence: mask IRQ1, write each byte to 0x60
    // with 100 ms after it, write 0xF4, restore the mask.
    Status CommandFrame(std::span<const std::uint8_t> bytes);

    Status ProgramKeyLock(const KeyTables &tables, int lock, int codeIndex, int attrIndex);
    Status ProgramSingleKey(const KeyTables &tables, int key, int codeIndex, int attrIndex);
    Status ProgramStringKey(const KeyTables &tables, int key,
                            const std::array<std::int16_t, 17> &codes);
    Status SetKeyDelay(int value); // 0..255

    // Keys 1..78 then key-lock positions 1..6, 180 ms before and after each.
    // Sets tables.ProgramAllRunning for the run and clears it before returning,
    // also on failure, unless keepRunningFlag is true (the window then clears it
    // after its closing message). Stops at the first failure.
    Status ProgramAll(KeyTables &tables, const ProgressCallback &progress,
                      bool keepRunningFlag = false);

private:
    PortAccess &m_port;
    WaitStrategy m_wait;
    ConfirmCallback m_confirm;
    TraceSink *m_trace = nullptr;
    int m_depth = 0;
};

} // namespace vextrel
