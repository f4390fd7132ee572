#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vextrel {

inline constexpr std::uint16_t DataPort = 0x60; // keyboard controller data port
inline constexpr std::uint16_t MaskPort = 0x21; // master 8259 interrupt mask register
inline constexpr std::uint8_t Irq1Bit = 0x02; // keyboard interrupt in the mask register

// Byte-wide access to I/O ports. One command sequence initialises, reads and
// writes, then shuts down; nothing is held between sequences.
//
// One command run (a whole-keyboard run, one programming command, one key
// delay command) is bracketed by beginRun and endRun, once, around all its
// sequences. A backend that has to take the keyboard over for the run (the
// kernel port) does so there; the others need nothing.
class PortAccess
{
public:
    virtual ~PortAccess() = default;

    // Gains access to the ports. False when it cannot be had; errorText() then
    // says why and how to grant it. Nothing may be written after a false.
    virtual bool InitializeWinIo() = 0;
    virtual std::uint8_t GetPortVal(std::uint16_t port) = 0;
    virtual void SetPortVal(std::uint16_t port, std::uint8_t value) = 0;
    virtual void ShutdownWinIo() = 0;

    virtual std::string errorText() const { return {}; }

    // Takes what the run needs. False: nothing may be sent; errorText() says
    // why. endRun is called once for every beginRun that succeeded, also
    // when the run failed; it gives the keyboard back to the system and
    // returns why that failed (empty when it did not).
    virtual bool beginRun() { return true; }
    virtual std::string endRun() { return {}; }

    // True for a backend that reads what the keyboard sends back.
    virtual bool readsReplies() const { return false; }
    // The bytes the keyboard has sent since the last call, oldest first.
    // When until is given and has not come yet, waits up to waitMs for it
    // (reading whatever else arrives meanwhile). Never blocks otherwise.
    virtual std::vector<std::uint8_t> readReplies(int waitMs, std::optional<std::uint8_t> until)
    {
        (void)waitMs;
        (void)until;
        return {};
    }
    // True when the last byte written did not reach the keyboard (the
    // controller refused it); errorText() then says why.
    virtual bool writeFailed() const { return false; }

    // A keyboard left taken over by a run whose program was killed: a text
    // for the user, empty when there is none.
    virtual std::string leftover() { return {}; }
    // Gives such a keyboard back to the system: empty when it is back (or
    // was never taken), else why not.
    virtual std::string releaseLeftover() { return {}; }
    // What the keyboard would misread in the bytes it has been sent, in order,
    // one text per problem; it only ever grows. The emulated keyboard decodes
    // the protocol and can tell; real hardware cannot and reports nothing.
    virtual const std::vector<std::string> &problems() const
    {
        static const std::vector<std::string> none;
        return none;
    }
    // One line for the user saying where the bytes go, e.g.
    // "Emulated keyboard: nothing is sent to hardware".
    virtual std::string describe() const = 0;
    virtual bool isHardware() const { return false; }
};

} // namespace vextrel
