/*
 * Implements the port access for a real PS/2 keyboard on Linux by moving its serio port from the
 * system's atkbd driver to serio_raw for the length of one run. beginRun finds the i8042 keyboard
 * port in sysfs, opens its drvctl and takes an exclusive flock on it, forks a guardian process,
 * binds serio_raw and opens the raw device node it creates. Bytes written to the data port then go
 * to that node and replies are read back from it, while the interrupt mask is only kept in memory.
 * endRun rebinds atkbd, stops the guardian and drops the lock; should the program die first, the
 * guardian does the rebinding. An open drvctl (m_control >= 0) marks a run, and the leftover calls
 * find and undo a port left with serio_raw.
 */
#include "link/kernelport.h"

#include "core/numbers.h"
#include "link/trace.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vextrel {

namespace {

// Compared exactly with each serio device's description file, once trailing newlines and spaces
// are stripped.
constexpr char KeyboardPortDescription[] = "i8042 KBD port";
constexpr char SystemDriver[] = "atkbd";
constexpr char RawDriver[] = "serio_raw";
// How long udev may take to give the raw device its group after the bind.
constexpr auto RawDeviceSettle = std::chrono::milliseconds(2000);

std::string errnoText(int error)
{
    return std::strerror(error);
}

// A file that cannot be opened yields an empty string, which every caller here treats as nothing
// found.
std::string readSmallFile(const std::string &path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Only trailing newlines and spaces are removed, so "atkbd\n" becomes "atkbd" and leading text is
// kept.
std::string withoutNewline(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Blocks the signals that ask the program to stop for the length of one
// drvctl write: the kernel gives up a bind or unbind with EINTR when a signal
// is pending, and a half-handled request could leave the port without driver.
class StopSignalsHeld
{
public:
    // The mask in force before is saved in m_before, so the destructor restores exactly it rather
    // than unblocking everything; only the calling thread's mask changes.
    StopSignalsHeld()
    {
        sigset_t stops;
        sigemptyset(&stops);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP})
            sigaddset(&stops, signal);
        pthread_sigmask(SIG_BLOCK, &stops, &m_before);
    }
    ~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    StopSignalsHeld(const StopSignalsHeld &) = delete;
    StopSignalsHeld &operator=(const StopSignalsHeld &) = delete;

private:
    sigset_t m_before;
};

// Writes a driver name to drvctl; 0 or the errno of the write.
int writeDriverControl(int control, const char *what)
{
    // The signals stay blocked across all the retries below.
    const StopSignalsHeld held;
    const std::size_t length = std::strlen(what);
    // Up to three writes at offset 0: a short write or EINTR is tried again, any other error is
    // returned at once, and three failed tries report EINTR.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t written = pwrite(control, what, length, 0);
        if (written == static_cast<ssize_t>(length))
            return 0;
        if (written < 0 && errno != EINTR)
            return errno;
    }
    return EINTR;
}

// Control characters are dropped so that a process name cannot put them into a message for the
// user; a process that has gone away gives an empty name.
std::string processName(const std::string &procRoot, long pid)
{
    std::string name
        = withoutNewline(readSmallFile(procRoot + "/" + std::to_string(pid) + "/comm"));
    name.erase(std::remove_if(name.begin(), name.end(),
                              [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
               name.end());
    return name;
}

// Appended to the permission failures of openControl and openRawDevice.
const char PermissionAdvice[]
    = "Members of the group 'vextrel' may take the keyboard port over: add yourself with "
      "'sudo adduser $USER vextrel' and log in again. The group and its rules (the udev rule "
      "60-vextrel.rules and the modules-load.d file vextrel.conf) come with the package; a "
      "build you installed yourself finds them in dist/linux/.";

} // namespace

namespace serio {

// Returns the full sysfs path of the first matching device, or empty when the folder is missing or
// no device matches.
std::string findKeyboardPort(const std::string &sysRoot)
{
    const std::string folder = sysRoot + "/bus/serio/devices";
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return {};
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    // serio0 before serio1 whatever order the folder lists them in.
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        const std::string port = folder + "/" + name;
        if (withoutNewline(readSmallFile(port + "/description")) == KeyboardPortDescription)
            return port;
    }
    return {};
}

// Gives the last component of the driver link, e.g. a link ending in "/drivers/atkbd" gives
// "atkbd"; empty when the port has no driver link.
std::string boundDriver(const std::string &portPath)
{
    char target[512];
    const ssize_t length = readlink((portPath + "/driver").c_str(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    target[length] = '\0';
    const char *slash = std::strrchr(target, '/');
    return slash ? slash + 1 : target;
}

// Accepts "major:minor" in decimal with an optional newline, e.g. "10:58\n" gives (10, 58); a
// missing part, a second colon or any other character gives nullopt.
std::optional<std::pair<unsigned, unsigned>> parseDeviceNumbers(std::string_view text)
{
    unsigned numbers[2] = {0, 0};
    int which = 0;
    bool digits = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            // Stops before the next digit could overflow: 100000000 * 10 + 9 still fits in an
            // unsigned.
            if (numbers[which] > 100000000)
                return std::nullopt;
            numbers[which] = numbers[which] * 10 + static_cast<unsigned>(c - '0');
            digits = true;
        } else if (c == ':' && which == 0 && digits) {
            which = 1;
            digits = false;
        } else if (c == '\n') {
            break;
        } else {
            return std::nullopt;
        }
    }
    if (which != 1 || !digits)
        return std::nullopt;
    return std::make_pair(numbers[0], numbers[1]);
}

// /proc/locks gives the device as hexadecimal major:minor and the inode in decimal, so
// "00:15:5678" is major 0, minor 21, inode 5678; the pid of the first FLOCK line on the same
// device and inode is returned.
std::optional<long> lockHolder(std::string_view procLocks, dev_t dev, ino_t ino)
{
    // "1: FLOCK  ADVISORY  WRITE 1234 00:15:5678 0 EOF"; waiters are listed
    // as "1: -> FLOCK ..." and hold nothing.
    std::istringstream lines {std::string(procLocks)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string number, kind, mode, access, where;
        long pid = 0;
        if (!(words >> number >> kind) || kind == "->" || kind != "FLOCK")
            continue;
        if (!(words >> mode >> access >> pid >> where))
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3)
            continue;
        if (major == ::major(dev) && minor == ::minor(dev) && inode == ino)
            return pid;
    }
    return std::nullopt;
}

} // namespace serio

struct KernelPort::Port
{
    std::string path; // e.g. /sys/bus/serio/devices/serio0
    std::string name; // serio0
};

KernelPort::KernelPort(SerioPaths paths)
    : m_paths(std::move(paths))
{
}

// A run still open at destruction is ended so the keyboard goes back to atkbd; why the hand-back
// failed is dropped.
KernelPort::~KernelPort()
{
    if (m_control >= 0)
        endRun();
}

// Returns false so that callers can write return fail(...).
bool KernelPort::fail(std::string text)
{
    m_error = std::move(text);
    return false;
}

std::optional<KernelPort::Port> KernelPort::findPort()
{
    const std::string path = serio::findKeyboardPort(m_paths.sys);
    if (path.empty()) {
        fail("this machine has no PS/2 keyboard port; a USB keyboard cannot be programmed this "
             "way");
        return std::nullopt;
    }
    return Port {path, path.substr(path.rfind('/') + 1)};
}

// Opens the port's drvctl and takes the run's lock on it; refuses when
// another run holds it, naming that process.
bool KernelPort::openControl(const Port &port)
{
    // Reset first, so leftover sees only the result of this call.
    m_lockHeldElsewhere = false;
    const std::string control = port.path + "/drvctl";
    const int fd = open(control.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM)
            return fail("no permission to take over the PS/2 keyboard port (" + control + ": "
                        + errnoText(error) + "). " + PermissionAdvice);
        return fail("cannot open the PS/2 keyboard port's " + control + ": " + errnoText(error));
    }
    // LOCK_NB refuses a second run instead of making it wait; the lock belongs to the open file,
    // so the guardian's inherited copy keeps it held.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        // The holder is looked up while the descriptor still identifies the file.
        const std::string holder = holderOf(fd);
        close(fd);
        m_lockHeldElsewhere = error == EWOULDBLOCK;
        if (m_lockHeldElsewhere)
            return fail("the PS/2 keyboard port is in use by " + holder
                        + ", which is programming the keyboard; try again when it has finished");
        return fail("cannot lock the PS/2 keyboard port's " + control + ": " + errnoText(error));
    }
    m_control = fd;
    return true;
}

// Yields the holder's name with its pid, or "another program" when /proc/locks or the process name
// cannot be read.
std::string KernelPort::holderOf(int fd) const
{
    struct stat info
    {
    };
    if (fstat(fd, &info) == 0) {
        if (const auto pid
            = serio::lockHolder(readSmallFile(m_paths.locks), info.st_dev, info.st_ino)) {
            const std::string name = processName(m_paths.proc, *pid);
            return (name.empty() ? std::string("another program") : name) + " (process "
                + std::to_string(*pid) + ")";
        }
    }
    return "another program";
}

// Clearing m_portPath as well leaves no trace of the run; m_control at -1 is what says no run
// holds the port.
void KernelPort::closeControl()
{
    if (m_control >= 0)
        close(m_control);
    m_control = -1;
    m_portPath.clear();
}

// Within a run this succeeds only once the raw device is open; outside one it checks that a run
// could start, by opening and locking drvctl and releasing it at once.
bool KernelPort::InitializeWinIo()
{
    if (m_control >= 0) {
        if (m_raw >= 0)
            return true;
        return fail(m_error.empty() ? "the keyboard port was not taken over" : m_error);
    }
    // Outside a run: could one start? Nothing is changed.
    const auto port = usablePort();
    if (!port || !openControl(*port))
        return false;
    closeControl();
    m_error.clear();
    return true;
}

// The keyboard port, when a run could take it over: the raw driver is
// there and the port is with the system's driver (or left with the raw one).
std::optional<KernelPort::Port> KernelPort::usablePort()
{
    // Checks in this order: serio_raw is loaded, the port has a driver, and that driver is atkbd
    // or serio_raw; each failure leaves its reason in m_error.
    auto port = findPort();
    if (!port)
        return std::nullopt;
    if (access((m_paths.sys + "/bus/serio/drivers/" + RawDriver).c_str(), F_OK) != 0)
        fail("the kernel's serio_raw driver is not loaded: load it with 'sudo modprobe "
             "serio_raw' (the package has it loaded at every start through modules-load.d)");
    else if (const std::string driver = serio::boundDriver(port->path); driver.empty())
        fail("no keyboard was found on the PS/2 keyboard port " + port->name
             + " when the system started (the port has no driver); connect the keyboard and "
               "restart the PC");
    else if (driver != SystemDriver && driver != RawDriver)
        fail("the PS/2 keyboard port " + port->name + " is driven by " + driver
             + ", not by the system's keyboard driver atkbd; nothing was changed");
    else
        return port;
    return std::nullopt;
}

// The guardian blocks on a pipe whose only writer is this process: when the write end closes,
// whether through stopGuardian or because the program was killed, its read returns and it rebinds
// atkbd if serio_raw is still bound.
bool KernelPort::startGuardian(const Port &port)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return fail("cannot start the process that guards the keyboard port: " + errnoText(errno));
    // Everything the child needs is made before the fork: after it, only
    // async-signal-safe calls.
    const std::string driverLink = port.path + "/driver";
    const char *link = driverLink.c_str();
    const int control = m_control;
    const int readEnd = fds[0];
    const pid_t pid = fork();
    if (pid < 0) {
        const int error = errno;
        close(fds[0]);
        close(fds[1]);
        return fail("cannot start the process that guards the keyboard port: " + errnoText(error));
    }
    if (pid == 0) {
        // The guardian: outlives the program if it is killed, and then hands
        // the port back. Deaf to the terminal's and the session's signals.
        struct sigaction ignore
        {
        };
        ignore.sa_handler = SIG_IGN;
        for (const int signal :
             {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU})
            sigaction(signal, &ignore, nullptr);
        sigset_t none;
        sigemptyset(&none);
        // Clears any mask the parent had in force, such as one left by StopSignalsHeld.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // A new session keeps hangups and terminal keys aimed at the program's group away from the
        // guardian.
        setsid();
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
        }
        // Keep only the pipe and the locked drvctl: the lock stays held until
        // the port is back.
        const unsigned low = static_cast<unsigned>(std::min(readEnd, control));
        const unsigned high = static_cast<unsigned>(std::max(readEnd, control));
        if (low > 3)
            close_range(3, low - 1, 0);
        if (high > low + 1)
            close_range(low + 1, high - 1, 0);
        close_range(high + 1, ~0U, 0);
        char byte;
        // No byte is ever written; the parent only closes its end, so the read returns 0 at end of
        // file.
        while (read(readEnd, &byte, 1) < 0 && errno == EINTR) { }
        char target[512];
        // Rebinds only while serio_raw is bound, so after a normal endRun, which has already
        // handed the port back, nothing is written.
        const ssize_t length = readlink(link, target, sizeof target - 1);
        if (length > 0) {
            target[length] = '\0';
            const char *slash = std::strrchr(target, '/');
            const char *name = slash ? slash + 1 : target;
            if (std::strcmp(name, RawDriver) == 0) {
                for (int attempt = 0; attempt < 5; ++attempt) {
                    if (pwrite(control, SystemDriver, sizeof SystemDriver - 1, 0) >= 0
                        || errno != EINTR)
                        break;
                }
            }
        }
        // _exit skips the exit handlers and stdio buffers inherited from the parent.
        _exit(0);
    }
    // The parent keeps only the write end, whose closing releases the guardian.
    close(readEnd);
    m_guardian = pid;
    m_guardianPipe = fds[1];
    return true;
}

// Closing the pipe wakes the guardian; waitpid then blocks until it has exited and reaps it.
void KernelPort::stopGuardian()
{
    if (m_guardianPipe >= 0)
        close(m_guardianPipe);
    m_guardianPipe = -1;
    if (m_guardian > 0) {
        while (waitpid(m_guardian, nullptr, 0) < 0 && errno == EINTR) { }
    }
    m_guardian = -1;
}

// Success is judged by the driver bound after the write, not by the write's result; EINVAL or
// ENOENT are reported as serio_raw missing.
bool KernelPort::handOver(const Port &port)
{
    const int error = writeDriverControl(m_control, RawDriver);
    const std::string driver = serio::boundDriver(port.path);
    if (driver == RawDriver)
        return true;
    if (error == EINVAL || error == ENOENT)
        return fail("the kernel's serio_raw driver is not loaded: load it with 'sudo modprobe "
                    "serio_raw'");
    return fail("the kernel did not hand the PS/2 keyboard port " + port.name + " to serio_raw ("
                + (error ? errnoText(error) : "bound to " + driver) + ")");
}

// Finds the raw device the bind created (its number changes with every bind)
// and opens it, checking that the node is that device. udev may still be
// giving the node its group: permission is retried for a moment.
bool KernelPort::openRawDevice(const Port &port)
{
    // Retries every 20 ms for up to RawDeviceSettle; problem holds the latest reason, which is
    // what is reported at the deadline.
    const auto deadline = std::chrono::steady_clock::now() + RawDeviceSettle;
    std::string problem = "the kernel made no serio_raw device for the port";
    for (;;) {
        const std::string misc = port.path + "/misc";
        if (DIR *dir = opendir(misc.c_str())) {
            std::string name;
            while (const dirent *entry = readdir(dir)) {
                // Of several serio_raw entries, the last one listed is used.
                if (std::strncmp(entry->d_name, RawDriver, sizeof RawDriver - 1) == 0)
                    name = entry->d_name;
            }
            closedir(dir);
            const auto numbers = name.empty()
                ? std::nullopt
                : serio::parseDeviceNumbers(readSmallFile(misc + "/" + name + "/dev"));
            if (numbers) {
                const std::string node = m_paths.dev + "/" + name;
                // O_NONBLOCK lets readReplies' read return at once when no byte is waiting.
                const int fd = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
                if (fd >= 0) {
                    struct stat info
                    {
                    };
                    // Checked against the numbers from sysfs so that a node left from an earlier
                    // bind, under an old number, is refused.
                    if (fstat(fd, &info) == 0 && S_ISCHR(info.st_mode)
                        && info.st_rdev == makedev(numbers->first, numbers->second)) {
                        m_raw = fd;
                        return true;
                    }
                    close(fd);
                    problem = node + " is not the port's serio_raw device "
                        + std::to_string(numbers->first) + ":" + std::to_string(numbers->second);
                } else if (errno == EACCES || errno == EPERM) {
                    problem = "no permission to use " + node + " (" + errnoText(errno) + "). "
                        + PermissionAdvice;
                } else {
                    problem = "cannot open " + node + ": " + errnoText(errno);
                }
            }
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return fail(problem);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Empty once atkbd is bound; else the reason with what is bound, e.g. "bound to nothing".
std::string KernelPort::handBack(const Port &port)
{
    // Binding atkbd again where it is bound would make it probe the keyboard
    // once more for nothing.
    if (serio::boundDriver(port.path) == SystemDriver)
        return {};
    const int error = writeDriverControl(m_control, SystemDriver);
    const std::string driver = serio::boundDriver(port.path);
    if (driver == SystemDriver)
        return {};
    return "the PS/2 keyboard port " + port.name + " could not be handed back to the system's "
        + "keyboard driver ("
        + (error ? errnoText(error)
                 : "bound to " + (driver.empty() ? std::string("nothing") : driver))
        + "); the keyboard does not type until it is: run 'vextrel release'";
}

// The guardian starts before the bind so that a kill at any later moment still gets atkbd back. On
// any failure the port is handed back, the guardian stopped and the lock dropped, and the two
// reasons are joined with "; ".
bool KernelPort::beginRun()
{
    if (m_control >= 0)
        return fail("a run already holds the keyboard port");
    m_writeFailed = false;
    const auto port = usablePort();
    if (!port || !openControl(*port))
        return false;
    m_portPath = port->path;
    // A port already with serio_raw while nobody holds the lock was left by a
    // run that did not end: this run adopts it and hands it back at its end.
    const bool leftover = serio::boundDriver(port->path) == RawDriver;
    if (!startGuardian(*port) || (!leftover && !handOver(*port)) || !openRawDevice(*port)) {
        const std::string error = m_error;
        const std::string back = handBack(*port);
        stopGuardian();
        closeControl();
        m_error = back.empty() ? error : error + "; " + back;
        return false;
    }
    // Whatever the keyboard sent before the run is not an answer to it.
    readReplies(0, std::nullopt);
    m_error.clear();
    return true;
}

// Order matters: the raw device closes, atkbd is rebound, so the stopped guardian finds nothing to
// do, and the lock is dropped last so that no other run can start in between. The port is rebuilt
// from m_portPath.
std::string KernelPort::endRun()
{
    if (m_control < 0)
        return {};
    if (m_raw >= 0)
        close(m_raw);
    m_raw = -1;
    const std::string back
        = handBack(Port {m_portPath, m_portPath.substr(m_portPath.rfind('/') + 1)});
    stopGuardian();
    closeControl();
    return back;
}

// Nothing is read from hardware: the mask port returns the last mask written and every other port
// reads 0xFF.
std::uint8_t KernelPort::GetPortVal(std::uint16_t port)
{
    return port == MaskPort ? m_mask : 0xFF;
}

// The mask is only stored, never sent; only data-port bytes reach the raw device. m_writeFailed is
// set first and cleared only after a one-byte write succeeds.
void KernelPort::SetPortVal(std::uint16_t port, std::uint8_t value)
{
    if (port == MaskPort) {
        m_mask = value;
        return;
    }
    if (port != DataPort)
        return;
    m_writeFailed = true;
    if (m_raw < 0) {
        m_error = "the keyboard port was not taken over";
        return;
    }
    for (;;) {
        const ssize_t written = write(m_raw, &value, 1);
        if (written == 1) {
            m_writeFailed = false;
            return;
        }
        if (written < 0 && errno == EINTR)
            continue;
        // A write that took nothing without an error is reported as EIO.
        const int error = written < 0 ? errno : EIO;
        m_error = "the keyboard controller did not take the byte " + upperHex(value) + " ("
            + errnoText(error) + ")";
        return;
    }
}

// Every byte waiting is drained first. The wait starts only when until is given and absent from
// what this call has read: e.g. waitMs 100, until FA, nothing waiting means a poll of up to 101
// ms, then the loop reads the bytes and returns once FA is among them or the time is up.
std::vector<std::uint8_t> KernelPort::readReplies(int waitMs, std::optional<std::uint8_t> until)
{
    std::vector<std::uint8_t> replies;
    if (m_raw < 0)
        return replies;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        std::uint8_t buffer[64];
        const ssize_t got = read(m_raw, buffer, sizeof buffer);
        if (got > 0) {
            replies.insert(replies.end(), buffer, buffer + got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (!until || std::find(replies.begin(), replies.end(), *until) != replies.end())
            return replies;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return replies;
        pollfd wanted {m_raw, POLLIN, 0};
        // The extra millisecond keeps a remainder rounded down from ending the wait early; a poll
        // error other than EINTR returns what has been read.
        if (poll(&wanted, 1, static_cast<int>(left) + 1) < 0 && errno != EINTR)
            return replies;
    }
}

// A port with serio_raw is a leftover only when its lock can be taken; a lock held elsewhere means
// a run is under way and gives an empty text. A user who may not open drvctl is still told, with
// how to release it.
std::string KernelPort::leftover()
{
    const auto port = findPort();
    if (!port || serio::boundDriver(port->path) != RawDriver)
        return {};
    const std::string left = "The PS/2 keyboard port " + port->name
        + " is still handed to serio_raw by a run that did not end, so the keyboard does not "
          "type.";
    // A run under way holds the lock: that is no leftover. A user who may
    // not take the port over still learns that it is left.
    if (!openControl(*port)) {
        if (m_lockHeldElsewhere)
            return {};
        return left + " Giving it back needs the group 'vextrel' (or 'sudo vextrel release').";
    }
    closeControl();
    return left;
}

// Refuses while this object holds a run; returns the reason from m_error when the port cannot be
// found or locked, and empty when serio_raw is not bound.
std::string KernelPort::releaseLeftover()
{
    if (m_control >= 0)
        return "a run of this program holds the keyboard port";
    const auto port = findPort();
    if (!port)
        return m_error;
    if (serio::boundDriver(port->path) != RawDriver)
        return {};
    if (!openControl(*port))
        return m_error;
    const std::string back = handBack(*port);
    closeControl();
    return back;
}

std::string KernelPort::describe() const
{
    return "Real PS/2 keyboard, through the Linux kernel (serio_raw)";
}

} // namespace vextrel
