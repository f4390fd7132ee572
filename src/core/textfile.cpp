#include "core/textfile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <poll.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vextrel {

namespace {

std::string systemError(int error)
{
    return std::generic_category().message(error);
}

// What a non-regular file is, for messages.
const char *fileKind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

std::filesystem::path temporaryBeside(const std::filesystem::path &path)
{
    // Short, so that it fits wherever the target's own name fits.
    static std::mt19937_64 random {std::random_device {}()};
    char name[32];
    std::snprintf(name, sizeof name, ".vextrel-%012llx.tmp",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    return path.parent_path() / name;
}

// Follows a chain of symbolic links to the name of the file at its end, which
// need not exist (a link to a missing file leads to the name to create).
// Fails with ELOOP on a chain that does not end.
bool resolveLinks(std::filesystem::path path, std::filesystem::path &resolved, int &error)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info
        {
        };
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            resolved = path;
            return true;
        }
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(path, ec);
        if (ec) {
            error = ec.value();
            return false;
        }
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    error = ELOOP;
    return false;
}

// The process's umask, read without changing it where the system tells it.
mode_t currentUmask()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777;
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Flushes a folder's entries to disk, so that a rename in it survives a
// power cut. Best effort: some file systems cannot flush a folder.
void flushFolder(const std::filesystem::path &file)
{
    const auto folder
        = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Writing into a pipe whose reader has gone raises SIGPIPE, which would end
// the program (and lose the user's work in the window). Held while writing
// into a non-regular file: the write fails with EPIPE instead, and the signal
// that write raised is taken back before the mask is restored.
class PipeSignalBlock
{
public:
    PipeSignalBlock()
    {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_set, &m_old);
    }
    ~PipeSignalBlock()
    {
        if (m_brokenPipe && !m_wasPending) {
            const timespec now {};
            while (sigtimedwait(&m_set, nullptr, &now) < 0 && errno == EINTR) { }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    void brokenPipe() { m_brokenPipe = true; }

private:
    sigset_t m_set;
    sigset_t m_old;
    bool m_wasPending = false;
    bool m_brokenPipe = false;
};

std::atomic<IoStopCheck> g_ioStopCheck {nullptr};

// The signals that end the program by default when the user asks it to stop.
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The temporary file a stop signal removes before the program ends; one at a
// time (a second replacement at once goes without).
char g_doomedTemporary[4096];
volatile std::sig_atomic_t g_temporaryArmed = 0;
bool g_cleanupInUse = false;
struct sigaction g_savedStop[std::size(StopSignals)];
bool g_replacedStop[std::size(StopSignals)];

extern "C" void removeTemporaryThenStop(int signalNumber)
{
    if (g_temporaryArmed)
        ::unlink(g_doomedTemporary);
    // The default action ends the program as the signal meant to, once
    // this handler has returned and the signal is no longer blocked.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

} // namespace

// A stop signal whose default action would end the program (report, legend)
// removes the temporary file first; where the program handles the signals
// itself (program, the window) they end nothing and are left alone.
bool FileReplacement::armTemporaryCleanup()
{
    const std::string path = m_temporary.string();
    if (g_cleanupInUse || path.size() >= sizeof g_doomedTemporary)
        return false;
    g_cleanupInUse = true;
    std::memcpy(g_doomedTemporary, path.c_str(), path.size() + 1);
    g_temporaryArmed = 1;
    struct sigaction action = {};
    action.sa_handler = removeTemporaryThenStop;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : StopSignals)
        sigaddset(&action.sa_mask, signalNumber);
    for (std::size_t k = 0; k < std::size(StopSignals); ++k) {
        g_replacedStop[k] = false;
        if (::sigaction(StopSignals[k], nullptr, &g_savedStop[k]) == 0
            && g_savedStop[k].sa_handler == SIG_DFL)
            g_replacedStop[k] = ::sigaction(StopSignals[k], &action, nullptr) == 0;
    }
    return true;
}

void FileReplacement::disarmTemporaryCleanup()
{
    if (!m_cleanupArmed)
        return;
    m_cleanupArmed = false;
    g_temporaryArmed = 0;
    for (std::size_t k = 0; k < std::size(StopSignals); ++k) {
        if (g_replacedStop[k])
            ::sigaction(StopSignals[k], &g_savedStop[k], nullptr);
    }
    g_cleanupInUse = false;
}

IoStopCheck setIoStopCheck(IoStopCheck check)
{
    return g_ioStopCheck.exchange(check);
}

bool ioStopRequested()
{
    const IoStopCheck check = g_ioStopCheck.load();
    return check && check();
}

int writeAllOrStop(int fd, std::string_view bytes)
{
    // Short slices: a request raised by a signal handler is seen at once
    // (poll returns EINTR), one raised otherwise within a slice.
    constexpr int SliceMs = 100;
    std::size_t done = 0;
    while (done < bytes.size()) {
        pollfd ready {fd, POLLOUT, 0};
        const int polled = ::poll(&ready, 1, SliceMs);
        if (polled <= 0) {
            if (polled < 0 && errno != EINTR)
                return errno;
            if (ioStopRequested())
                return ECANCELED;
            continue;
        }
        // POLLERR and POLLHUP come through as the write's own error.
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

Status readFileBytes(const std::filesystem::path &path, std::string &bytes)
{
    const std::string name = path.string();
    // O_NONBLOCK: opening a named pipe must not wait for a writer; the file
    // is refused right after, from what the open descriptor says it is.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Status::failure(name, "cannot open: " + systemError(errno));
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return Status::failure(name, "cannot read: " + systemError(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        if (S_ISDIR(info.st_mode))
            return Status::failure(name, "is a folder, not a file");
        return Status::failure(name,
                               std::string("is ") + fileKind(info.st_mode)
                                   + ", not a regular file; only regular files are read");
    }
    const auto tooLarge = [&name](std::uintmax_t size) {
        return Status::failure(name,
                               "is " + std::to_string(size)
                                   + " bytes; files larger than 16 MiB are not read, "
                                     "no settings or table file is that large");
    };
    if (static_cast<std::uintmax_t>(info.st_size) > MaxReadBytes) {
        ::close(fd);
        return tooLarge(static_cast<std::uintmax_t>(info.st_size));
    }

    bytes.clear();
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            bytes.clear();
            return Status::failure(name, "cannot read: " + systemError(error));
        }
        if (got == 0)
            break;
        // A file that grows while it is read is still held to the limit.
        if (bytes.size() + static_cast<std::size_t>(got) > MaxReadBytes) {
            ::close(fd);
            bytes.clear();
            return tooLarge(MaxReadBytes + 1);
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return Status::success();
}

bool LineReader::next(std::string_view &line)
{
    if (m_rest.empty())
        return false;
    const std::size_t end = m_rest.find('\n');
    if (end == std::string_view::npos) {
        line = m_rest;
        m_rest = {};
    } else {
        line = m_rest.substr(0, end > 0 && m_rest[end - 1] == '\r' ? end - 1 : end);
        m_rest.remove_prefix(end + 1);
    }
    ++m_count;
    return true;
}

FileReplacement::FileReplacement(std::filesystem::path target)
    : m_target(std::move(target))
{
}

FileReplacement::~FileReplacement()
{
    cancel();
}

Status FileReplacement::failure(const std::string &what, int error)
{
    cancel();
    return Status::failure(m_target.string(), error ? what + ": " + systemError(error) : what);
}

void FileReplacement::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void FileReplacement::cancel()
{
    closeFile();
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
    disarmTemporaryCleanup();
}

Status FileReplacement::openDirectly()
{
    // As a shell's ">" does: a device or pipe takes the bytes as they come.
    // Without waiting, though: a named pipe that no program reads is refused
    // at once instead of blocking (for ever, deaf to signals) in open(), and
    // the writes wait for a slow reader only until a stop is requested.
    m_direct = true;
    m_fd = ::open(m_target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0 && errno == ENXIO)
        return failure("no program reads it; a named pipe can only be written while one does", 0);
    if (m_fd < 0)
        return failure("cannot open it for writing", errno);
    return Status::success();
}

Status FileReplacement::open()
{
    cancel();
    m_direct = false;
    m_existed = false;
    m_written = 0;
    if (m_target.filename().empty()) {
        // "dir/": a folder when there is one, not a missing name.
        struct stat folder
        {
        };
        if (::stat(m_target.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode))
            return failure("is a folder, not a file", 0);
        return failure("no file name given", 0);
    }

    struct stat info
    {
    };
    if (::stat(m_target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return failure("is a folder, not a file", 0);
        if (!S_ISREG(info.st_mode))
            return openDirectly();
        m_existed = true;
        m_mode = info.st_mode & 07777;
        m_owner = info.st_uid;
        m_group = info.st_gid;
    } else if (errno != ENOENT) {
        return failure("cannot write the file", errno);
    }

    int error = 0;
    if (!resolveLinks(m_target, m_final, error))
        return failure("cannot follow the symbolic link", error);

    if (m_existed) {
        // A name that leads somewhere the links do not tell (such as
        // /dev/stdout on a deleted file) is written into as it stands.
        struct stat finalInfo
        {
        };
        if (::stat(m_final.c_str(), &finalInfo) != 0 || finalInfo.st_dev != info.st_dev
            || finalInfo.st_ino != info.st_ino)
            return openDirectly();
        // The rename only needs the folder to be writable; the file's own
        // permission is what the user set, so it decides.
        if (::faccessat(AT_FDCWD, m_final.c_str(), W_OK, AT_EACCESS) != 0) {
            if (errno == EACCES || errno == EPERM)
                return failure("is read-only; it was left as it was", 0);
            if (errno == EROFS)
                return failure("is on a read-only file system; it was left as it was", 0);
        }
    } else {
        m_mode = 0666 & ~currentUmask();
    }

    // O_EXCL: never write into a file someone else created under the name;
    // 0600: nobody else reads the new contents before they are complete.
    // The stop signals wait while the file is made and its removal armed, so
    // that none lands in between and leaves it behind.
    sigset_t stop;
    sigset_t before;
    sigemptyset(&stop);
    for (const int signalNumber : StopSignals)
        sigaddset(&stop, signalNumber);
    pthread_sigmask(SIG_BLOCK, &stop, &before);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto temporary = temporaryBeside(m_final);
        m_fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            m_temporary = temporary;
            m_cleanupArmed = armTemporaryCleanup();
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
            return Status::success();
        }
        if (errno != EEXIST)
            break;
    }
    const int openError = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = openError;
    return failure(
        m_existed ? "cannot create a temporary file beside it" : "cannot create the file", errno);
}

Status FileReplacement::write(std::string_view bytes)
{
    if (m_fd < 0)
        return failure("cannot write the file", EBADF);

    if (!m_direct) {
        // The kernel answers a write past the file-size limit with SIGXFSZ,
        // which ends the program. Staying within the limit keeps the signal
        // away; the write is refused as the kernel would refuse it.
        struct rlimit limit
        {
        };
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
            && m_written + bytes.size() > limit.rlim_cur)
            return failure("cannot write the file (beyond the file-size limit of "
                               + std::to_string(limit.rlim_cur) + " bytes)",
                           EFBIG);
    }

    std::optional<PipeSignalBlock> pipeSignal;
    if (m_direct)
        pipeSignal.emplace();
    if (const int error = writeAllOrStop(m_fd, bytes); error != 0) {
        if (error == EPIPE && pipeSignal)
            pipeSignal->brokenPipe();
        pipeSignal.reset();
        if (error == ECANCELED)
            return failure("not written: stopped while waiting for the reader to take the bytes",
                           0);
        return failure("cannot write the file", error);
    }
    m_written += bytes.size();
    return Status::success();
}

Status FileReplacement::commit()
{
    if (m_fd < 0)
        return failure("cannot write the file", EBADF);

    if (m_direct) {
        // Devices and pipes may have nothing to flush.
        if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
            return failure("cannot write the file", errno);
        const int closed = ::close(m_fd);
        m_fd = -1;
        if (closed != 0)
            return failure("cannot write the file", errno);
        return Status::success();
    }

    // The old owner and group where permitted (root, or a group the user is
    // in), then the mode: changing the owner clears set-id bits, and a file
    // that changes hands keeps none.
    mode_t mode = m_mode;
    if (m_existed && ::fchown(m_fd, m_owner, m_group) != 0) {
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        // Not a member of that group either: the file keeps the user's own
        // group, as a file the user creates would, and nothing is lost, so
        // the result is not a failure to report.
        [[maybe_unused]] const int groupKept = ::fchown(m_fd, static_cast<uid_t>(-1), m_group);
    }
    if (::fchmod(m_fd, mode) != 0)
        return failure("cannot set the file's permissions", errno);
    if (::fsync(m_fd) != 0)
        return failure("cannot write the file to disk", errno);
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0)
        return failure("cannot write the file", errno);
    if (::rename(m_temporary.c_str(), m_final.c_str()) != 0)
        return failure("cannot replace the file", errno);
    m_temporary.clear();
    disarmTemporaryCleanup();
    flushFolder(m_final);
    return Status::success();
}

Status writeFileAtomically(const std::filesystem::path &path, std::string_view bytes)
{
    FileReplacement file(path);
    if (Status status = file.open(); !status)
        return status;
    if (Status status = file.write(bytes); !status)
        return status;
    return file.commit();
}

bool isSameFile(const std::filesystem::path &a, const std::filesystem::path &b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace vextrel
