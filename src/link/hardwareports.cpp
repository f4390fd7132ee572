/*
 * Gives the process direct access to the keyboard controller's mask and data ports on Linux x86
 * and reads or writes them with inb and outb. InitializeWinIo must succeed first: it requires an
 * effective user id of 0, grants both ports through ioperm and sets m_open, which GetPortVal,
 * SetPortVal and ShutdownWinIo all test before touching a port. On any other system or processor,
 * initialisation fails with a message and the port calls do nothing.
 */
#include "hardwareports.h"

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#define VEXTREL_PORT_IO 1
#include <cerrno>
#include <cstring>
#include <sys/io.h>
#include <unistd.h>
#endif

namespace vextrel {

namespace {

#ifdef VEXTREL_PORT_IO
bool grant(std::uint16_t port, bool on)
{
    // ioperm covers exactly one port starting at port; a nonzero third argument grants access,
    // zero revokes it, and it returns 0 on success.
    return ioperm(port, 1, on ? 1 : 0) == 0;
}
#endif

} // namespace

HardwarePorts::~HardwarePorts()
{
    // Revokes both grants if the object is destroyed while still open; ShutdownWinIo returns at
    // once otherwise.
    ShutdownWinIo();
}

bool HardwarePorts::InitializeWinIo()
{
    if (m_open)
        return true;
#ifdef VEXTREL_PORT_IO
    // Capabilities on the program itself are refused at start-up (a program
    // with file capabilities still loads plugins any user can supply), so
    // this path is for root alone.
    if (geteuid() != 0) {
        m_error = "the raw I/O port path (--port ioport) needs root: run the command with sudo. "
                  "The kernel path (--port hw) needs no privileges beyond the group 'vextrel'.";
        return false;
    }
    if (grant(MaskPort, true) && grant(DataPort, true)) {
        m_open = true;
        m_error.clear();
        return true;
    }
    // errno is copied first because the revoking call below may overwrite it.
    const int error = errno;
    // Takes back a mask port grant left in place when only the data port was refused.
    grant(MaskPort, false);
    m_error = "cannot reach the keyboard controller ports 0x21 and 0x60 ("
        + std::string(std::strerror(error)) + "). ";
    if (error == ENOSYS)
        m_error += "This system does not let programs reach I/O ports directly (a container or "
                   "sandbox, for example); run the program on the PC the keyboard is attached to.";
    else
        m_error += "Port access needs root with the CAP_SYS_RAWIO capability (kernel lockdown "
                   "or a restricted root may refuse it); use --port hw instead.";
    return false;
#else
    m_error = "hardware port access is available only on Linux on x86 processors; "
              "use --port hw (Linux) or the emulated keyboard (--port sim)";
    return false;
#endif
}

std::uint8_t HardwarePorts::GetPortVal(std::uint16_t port)
{
#ifdef VEXTREL_PORT_IO
    if (m_open)
        return inb(port);
#else
    (void)port;
#endif
    // Reached without access: the read reports 0xFF instead of touching the port.
    return 0xFF;
}

void HardwarePorts::SetPortVal(std::uint16_t port, std::uint8_t value)
{
#ifdef VEXTREL_PORT_IO
    if (m_open)
        outb(value, port);
#else
    (void)port;
    (void)value;
#endif
}

void HardwarePorts::ShutdownWinIo()
{
    if (!m_open)
        return;
#ifdef VEXTREL_PORT_IO
    grant(DataPort, false);
    grant(MaskPort, false);
#endif
    m_open = false;
}

std::string HardwarePorts::describe() const
{
    return "Real keyboard, through raw I/O ports 0x21 and 0x60 (ioport)";
}

} // namespace vextrel
