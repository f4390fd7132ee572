#pragma once

#include "link/portaccess.h"

#include <string>

namespace vextrel {

// The real keyboard controller, through Linux x86 port I/O (ioperm, inb,
// outb), for systems without the kernel path (KernelPort). Needs root. It
// works beside the system's keyboard driver, not with it: on a current PC the
// interrupt mask holds nothing back, the driver takes every reply and may
// write its own commands (the LEDs) into a sequence, nothing serialises two
// programs, and whether a keyboard answered cannot be told. Chosen only on
// request; never the default and never used by a test. On other systems and
// processors InitializeWinIo always fails with a message that says so.
class HardwarePorts : public PortAccess
{
public:
    HardwarePorts() = default;
    ~HardwarePorts() override;
    HardwarePorts(const HardwarePorts &) = delete;
    HardwarePorts &operator=(const HardwarePorts &) = delete;

    bool InitializeWinIo() override;
    // Without access these touch no port (a real access would crash the
    // process): reads give 0xFF, writes are dropped.
    std::uint8_t GetPortVal(std::uint16_t port) override;
    void SetPortVal(std::uint16_t port, std::uint8_t value) override;
    void ShutdownWinIo() override;
    std::string errorText() const override { return m_error; }
    std::string describe() const override;
    bool isHardware() const override { return true; }

private:
    bool m_open = false;
    std::string m_error;
};

} // namespace vextrel
