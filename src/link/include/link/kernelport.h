#pragma once

#include "link/portaccess.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vextrel {

// Where the kernel shows its serial-input ports and device nodes; tests point
// these at a folder of their own.
struct SerioPaths
{
    std::string sys = "/sys";
    std::string dev = "/dev";
    std::string locks = "/proc/locks";
    std::string proc = "/proc";
};

// The group that may take the keyboard port over (udev rule and package).
inline constexpr char KeyboardPortGroup[] = "vextrel";

// The PS/2 keyboard through the Linux kernel's own keyboard port. For one
// command run the port is handed from the system's keyboard driver (atkbd)
// to the kernel's raw driver (serio_raw), every byte is written to the raw
// device and what the keyboard sends back is read; then the port is handed
// back. The kernel's i8042 driver does the controller handshake, so nothing
// fights the system's driver and no capability is needed: only write access
// to the port's drvctl and read/write access to the raw device, which the
// package gives the group KeyboardPortGroup.
//
// One run at a time per machine: the run holds an flock on the port's
// drvctl, and a second run is refused naming the process that holds it. A
// small guardian process, forked when the run starts, hands the port back if
// the program dies without doing so (SIGKILL). A port found bound to
// serio_raw with no lock held is what such a death leaves behind: a run adopts
// it, and releaseLeftover() hands it back by hand.
//
// The interrupt mask register has no meaning here: its reads and writes go to
// a shadow value, as on the emulated keyboard.
class KernelPort : public PortAccess
{
public:
    explicit KernelPort(SerioPaths paths = {});
    ~KernelPort() override;
    KernelPort(const KernelPort &) = delete;
    KernelPort &operator=(const KernelPort &) = delete;

    // Inside a run: whether the raw device is open. Outside one: whether a
    // run could start (the port, the raw driver, the permission, the lock),
    // touching nothing.
    bool InitializeWinIo() override;
    std::uint8_t GetPortVal(std::uint16_t port) override;
    void SetPortVal(std::uint16_t port, std::uint8_t value) override;
    void ShutdownWinIo() override { }
    std::string errorText() const override { return m_error; }

    bool beginRun() override;
    std::string endRun() override;
    bool readsReplies() const override { return true; }
    std::vector<std::uint8_t> readReplies(int waitMs, std::optional<std::uint8_t> until) override;
    bool writeFailed() const override { return m_writeFailed; }

    std::string leftover() override;
    std::string releaseLeftover() override;

    std::string describe() const override;
    bool isHardware() const override { return true; }

private:
    struct Port;
    bool fail(std::string text);
    std::optional<Port> findPort();
    std::optional<Port> usablePort();
    bool openControl(const Port &port);
    std::string holderOf(int fd) const;
    bool handOver(const Port &port);
    bool openRawDevice(const Port &port);
    std::string handBack(const Port &port);
    bool startGuardian(const Port &port);
    void stopGuardian();
    void closeControl();

    SerioPaths m_paths;
    std::string m_error;
    std::string m_portPath; // the port's folder in sysfs while a run holds it
    int m_control = -1; // the port's drvctl, locked for the run
    bool m_lockHeldElsewhere = false; // the last openControl found another run's lock
    int m_raw = -1; // the raw device
    pid_t m_guardian = -1;
    int m_guardianPipe = -1; // closing it lets the guardian end
    bool m_writeFailed = false;
    std::uint8_t m_mask = 0xB8;
};

// The pieces of the above that read what the kernel shows, for tests.
namespace serio {

// The folder of the port whose description is "i8042 KBD port" under
// sys/bus/serio/devices, empty when there is none.
std::string findKeyboardPort(const std::string &sysRoot);
// The name of the driver bound to the port ("atkbd", "serio_raw"), empty
// when none is.
std::string boundDriver(const std::string &portPath);
// "10:58\n" as the device numbers it names.
std::optional<std::pair<unsigned, unsigned>> parseDeviceNumbers(std::string_view text);
// The process holding an flock on the file with inode ino on the file
// system with device number dev, as /proc/locks lists it; nothing when no
// line says so.
std::optional<long> lockHolder(std::string_view procLocks, dev_t dev, ino_t ino);

} // namespace serio

} // namespace vextrel
