#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vextrel {

inline constexpr std::uint16_t DataPort = 0x60; // keyboard controller data port
inline constexpr std::uint16_t MaskPort = 0x21; // master 8259 interrupt mask register
inline constexpr std::uint8_t Irq1Bit = 0x02; // keyboard interrupt in the mask register

// Byte-wide access to I/O ports. One command sequence initialises, reads and
// writes, then shuts down; nothing is held between sequences.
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
