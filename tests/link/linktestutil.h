#pragma once

#include "core/tables.h"
#include "link/emulatedkeyboard.h"
#include "link/keyboardlink.h"
#include "link/trace.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vextrel::test {

// Just the entries the worked examples use: key 27 has matrix text "1a",
// key 1 "18", key 78 "7d"; code 43 is "1C", 55 "12", 106 "99"; attribute 2
// is "02". Everything else is empty.
KeyTables exampleTables();

// The example tables with every key a single key "a" (code 43, "1C") at
// matrix byte 0x10 + key and the six lock positions "F10" (code 106, "99"):
// every position of a run sends something.
KeyTables uniformRunTables();

// An emulated keyboard wired to a link whose waits only add up a virtual
// clock, with every trace line and confirmation kept.
struct LinkHarness
{
    LinkHarness();

    EmulatedKeyboard keyboard;
    KeyboardLink link {keyboard};
    TraceRecorder trace;
    std::vector<std::string> confirmations;
    long long waitedMs = 0;
    std::function<void(int ms)> onWait; // runs inside each wait, as GUI events would
    std::function<void()> onConfirm;
};

// A trace line as the documented format writes it ("out 60 EA"), formatted
// here rather than by the link, so that the tests compare against the format
// itself.
std::string portLine(const char *verb, unsigned port, unsigned value);

// The trace of one command frame over bytes with the mask register at mask.
std::vector<std::string> frameTrace(std::uint8_t mask, const std::vector<std::uint8_t> &bytes);

// The trace lines that start with prefix ("wait", "out 60", ...).
std::vector<std::string> linesStartingWith(const std::vector<std::string> &lines,
                                           const std::string &prefix);

} // namespace vextrel::test
