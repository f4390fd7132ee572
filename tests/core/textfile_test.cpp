/*
 * Tests for the file helpers: writeFileAtomically and FileReplacement, which write new contents to
 * a private temporary file in the target's folder and put it in the target's place only on commit,
 * and readFileBytes, LineReader and isSameFile. The replacement tests check that symbolic links
 * are followed and kept, that devices and named pipes are written into directly, that each failure
 * (read-only file, full device, broken pipe, stop request, file-size limit) keeps the old contents
 * and leaves no temporary file, and that stop signals still end the program after removing the
 * temporary. entriesIn and the recursive listing prove nothing was left behind; runAsOrdinaryUser
 * lets permission checks apply even when the tests run as root.
 */
#include "core/textfile.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vextrel {
namespace {

namespace fs = std::filesystem;

// The user that ordinary users are tested as when the tests run as root.
constexpr uid_t Nobody = 65534;
// Group used together with Nobody.
constexpr gid_t NoGroup = 65534;

// Counts only the folder's direct entries; links count as entries themselves.
std::size_t entriesIn(const fs::path &folder)
{
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// lstat describes a link itself, not its target; a failure is recorded and a zeroed structure
// returned.
struct stat statOf(const fs::path &path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Runs body in a child process, as an ordinary user when the tests run as
// root, and gives back what body returned.
std::string runAsOrdinaryUser(const std::function<std::string()> &body)
{
    // The pipe carries body's result from the child back to the parent.
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // Groups, then group, then user: once the user is no longer root the other two calls would
        // be refused.
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(NoGroup) != 0 || ::setuid(Nobody) != 0))
            ::_exit(3);
        const std::string out = body();
        if (::write(fds[1], out.data(), out.size()) < 0)
            ::_exit(4);
        ::_exit(0);
    }
    ::close(fds[1]);
    // The read loop ends at end of file, which only comes because the parent closed its own write
    // end above and the child's closes when it exits.
    std::string out;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return out;
}

// Turns a Status into text so that it can cross the pipe from the child.
std::string outcome(const Status &status)
{
    return status ? std::string("ok") : "failed: " + status.describe();
}

// --- replacing a file -----------------------------------------------------

struct LinkCase
{
    const char *name;
    std::vector<std::pair<const char *, const char *>> links; // link name, what it points to
    const char *written; // the name the file is written under
    const char *target; // the file that must end up with the bytes
    // Whether target holds "old" before the write; false checks that writing through a link to a
    // missing file creates that file.
    bool targetExists;
};

void PrintTo(const LinkCase &c, std::ostream *out)
{
    *out << c.name;
}

class SymbolicLinkTarget : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(SymbolicLinkTarget, ReplacesTheFileAndKeepsTheLink)
{
    const LinkCase &c = GetParam();
    test::TempDir dir;
    // Always made, so every case can put its target under real/.
    fs::create_directory(dir.path() / "real");
    if (c.targetExists)
        dir.write(c.target, "old");
    // Each link stores its text as given; a relative one resolves from the link's own folder, so
    // real/link with ../file.txt reaches the top folder's file.txt.
    for (const auto &[link, to] : c.links)
        fs::create_symlink(to, dir.path() / link);

    const Status status = writeFileAtomically(dir.path() / c.written, "new contents");
    ASSERT_TRUE(status) << status.describe();
    EXPECT_EQ(test::readAll(dir.path() / c.target), "new contents");
    for (const auto &[link, to] : c.links) {
        EXPECT_TRUE(fs::is_symlink(dir.path() / link)) << link;
        EXPECT_EQ(fs::read_symlink(dir.path() / link), fs::path(to)) << link;
    }
    // Nothing else was created: no temporary file, no file in place of a link.
    std::set<std::string> expected {"real", c.target};
    for (const auto &[link, to] : c.links)
        expected.insert(link);
    std::set<std::string> found;
    // The iterator does not descend through links to folders, so each link is listed once as
    // itself.
    for (const auto &entry : fs::recursive_directory_iterator(dir.path()))
        found.insert(entry.path().lexically_relative(dir.path()).string());
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Links, SymbolicLinkTarget,
    ::testing::Values(
        LinkCase {"Relative", {{"link", "real/file.txt"}}, "link", "real/file.txt", true},
        LinkCase {"Chain",
                  {{"first", "second"}, {"second", "real/file.txt"}},
                  "first",
                  "real/file.txt",
                  true},
        LinkCase {
            "LinkIntoAnotherFolder", {{"real/link", "../file.txt"}}, "real/link", "file.txt", true},
        LinkCase {"ToAMissingFile", {{"link", "real/new.txt"}}, "link", "real/new.txt", false}));

TEST(FileReplacement, AbsoluteLinkIsFollowed)
{
    test::TempDir dir;
    const auto file = dir.write("file.txt", "old");
    // The link holds the file's absolute path.
    fs::create_symlink(file, dir.path() / "link");
    ASSERT_TRUE(writeFileAtomically(dir.path() / "link", "new"));
    EXPECT_EQ(test::readAll(file), "new");
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link"));
}

// a and b point at each other, so resolving never reaches a file: the write must fail, both links
// stay and no third entry appears.
TEST(FileReplacement, LinkLoopIsRefused)
{
    test::TempDir dir;
    fs::create_symlink("b", dir.path() / "a");
    fs::create_symlink("a", dir.path() / "b");
    const Status status = writeFileAtomically(dir.path() / "a", "new");
    EXPECT_FALSE(status);
    EXPECT_TRUE(fs::is_symlink(dir.path() / "a"));
    EXPECT_EQ(entriesIn(dir.path()), 2u);
}

// A device to write into. As root, a node of the same device in the test's
// own folder, so that a fault here could never replace the system's own
// /dev/null; an ordinary user cannot replace that one anyway.
fs::path deviceNode(const test::TempDir &dir, const char *name, unsigned minor)
{
    const fs::path system = fs::path("/dev") / name;
    // An ordinary user writes the system's device directly.
    if (::geteuid() != 0)
        return system;
    const fs::path node = dir.path() / name;
    // As root, a character device node of major 1 with the given minor; an empty path reports that
    // it could not be made, which the caller asserts on.
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0)
        return {};
    return node;
}

// The first device accepts the bytes and the second must fail with the system's no-space message;
// both must stay character devices afterwards.
TEST(FileReplacement, DevicesAreWrittenIntoAndStayDevices)
{
    test::TempDir dir;
    const struct
    {
        fs::path path;
        bool ok;
        const char *message; // part of the failure
    } cases[] = {
        {deviceNode(dir, "null", 3), true, ""},
        {deviceNode(dir, "full", 7), false, "No space left on device"},
    };
    for (const auto &c : cases) {
        ASSERT_FALSE(c.path.empty()) << "cannot make a device node";
        const Status status = writeFileAtomically(c.path, "bytes");
        EXPECT_EQ(static_cast<bool>(status), c.ok) << c.path << ": " << status.describe();
        EXPECT_NE(status.describe().find(c.message), std::string::npos) << status.describe();
        EXPECT_TRUE(S_ISCHR(statOf(c.path).st_mode)) << c.path;
    }
    // Nothing but the nodes in the folder: no temporary file was made.
    EXPECT_EQ(entriesIn(dir.path()), ::geteuid() == 0 ? 2u : 0u);
}

TEST(FileReplacement, NamedPipeIsWrittenIntoWhileItsReaderReads)
{
    test::TempDir dir;
    const auto fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened first without waiting, so the writer's open finds a reader.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string received;
    // Collects what the writer sends, reading without blocking whenever poll reports data.
    std::thread drain([&] {
        char buffer[65536];
        pollfd wait {reader, POLLIN, 0};
        // Ends at the writer's close, or after 10 quiet seconds if it never comes.
        while (::poll(&wait, 1, 10000) > 0) {
            const ssize_t got = ::read(reader, buffer, sizeof buffer);
            if (got > 0)
                received.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0 || errno != EAGAIN)
                break;
        }
    });
    // More than the pipe holds: the writer has to wait for the reader.
    std::string bytes(1 << 20, 'x');
    // Every 97th byte varies from a to z, so lost or reordered chunks would show in the
    // comparison.
    for (std::size_t i = 0; i < bytes.size(); i += 97)
        bytes[i] = static_cast<char>('a' + i % 26);
    const Status status = writeFileAtomically(fifo, bytes);
    drain.join();
    ::close(reader);

    ASSERT_TRUE(status) << status.describe();
    // Compared with == so that a failure prints the size instead of a megabyte of text.
    EXPECT_TRUE(received == bytes) << received.size() << " bytes received";
    EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// Waits (bounded) until the pipe read through reader holds at least bytes.
bool pipeHolds(int reader, int bytes)
{
    // Checks every millisecond, up to 20000 times, how many bytes FIONREAD reports unread in the
    // pipe.
    for (int k = 0; k < 20000; ++k) {
        int held = 0;
        if (::ioctl(reader, FIONREAD, &held) == 0 && held >= bytes)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(FileReplacement, PipeWithoutReaderFailsWithoutEndingTheProgram)
{
    // The reader goes away once the pipe is full: the write meets a broken
    // pipe, which must come back as a failure, not as SIGPIPE.
    test::TempDir dir;
    const auto fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // With the default action, a SIGPIPE let through would end the whole test program.
    const auto oldHandler = std::signal(SIGPIPE, SIG_DFL);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The pipe's capacity in bytes: once that much is unread the writer is blocked, and the reader
    // is then closed under it.
    const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
    std::thread goAway([&] {
        pipeHolds(reader, capacity);
        ::close(reader);
    });
    const Status status = writeFileAtomically(fifo, std::string(1 << 20, 'x'));
    goAway.join();
    // A SIGPIPE that was blocked rather than delivered would still be pending here; the test
    // requires none.
    sigset_t pending;
    sigpending(&pending);
    const bool signalLeft = sigismember(&pending, SIGPIPE) == 1;
    std::signal(SIGPIPE, oldHandler);

    EXPECT_FALSE(status);
    EXPECT_NE(status.describe().find("Broken pipe"), std::string::npos) << status.describe();
    EXPECT_FALSE(signalLeft);
}

// Fails at once with this exact message; the pipe stays and nothing else is created.
TEST(FileReplacement, NamedPipeNobodyReadsIsRefusedAtOnce)
{
    // Opening it for writing would wait for a reader for ever.
    test::TempDir dir;
    const auto fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const Status status = writeFileAtomically(fifo, "bytes\n");
    EXPECT_FALSE(status);
    EXPECT_EQ(status.describe(),
              fifo.string()
                  + ": no program reads it; a named pipe can only be written while one does");
    EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// Atomic because the asker thread sets it while the writer reads it through the stop check.
std::atomic<bool> g_stopAsked {false};

TEST(FileReplacement, AStopRequestEndsTheWaitForAReaderThatTakesNothing)
{
    test::TempDir dir;
    const auto fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
    g_stopAsked = false;
    // setIoStopCheck returns the check it replaces, put back after the write.
    const IoStopCheck previous = setIoStopCheck([] { return g_stopAsked.load(); });
    // The request comes once the writer has filled the pipe and waits.
    std::thread asker([&] {
        pipeHolds(reader, capacity);
        g_stopAsked = true;
    });
    // The reader never reads, so the writer waits until the stop check turns true, then fails with
    // this exact message and leaves only the pipe.
    const Status status = writeFileAtomically(fifo, std::string(1 << 20, 'x'));
    asker.join();
    setIoStopCheck(previous);
    ::close(reader);

    EXPECT_FALSE(status);
    EXPECT_EQ(status.describe(),
              fifo.string()
                  + ": not written: stopped while waiting for the reader to take the bytes");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// A stop signal whose default would end the program, raised while the
// temporary file exists: the program still ends by it, the temporary file is
// gone and the old file is as it was.
class TemporaryFileUnderASignal : public ::testing::TestWithParam<int>
{
};

// The child holds a written, uncommitted replacement and raises the signal; the parent checks it
// died of that very signal, that only settings.txt is in the folder and that it still holds the
// old contents.
TEST_P(TemporaryFileUnderASignal, IsRemovedBeforeTheProgramEnds)
{
    const int signalNumber = GetParam();
    test::TempDir dir;
    const auto file = dir.write("settings.txt", "old contents");
    const pid_t child = ::fork();
    if (child == 0) {
        // No core file is written, so none appears in the folder for signals such as SIGQUIT whose
        // default makes one.
        const rlimit noCore {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::signal(signalNumber, SIG_DFL);
        FileReplacement replacement(file);
        if (!replacement.open() || !replacement.write(std::string(100000, 'n')))
            ::_exit(3);
        if (!fs::exists(replacement.temporaryPath()))
            ::_exit(4);
        ::raise(signalNumber);
        ::_exit(5); // not reached: the signal ends the program
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child status " << status;
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
    EXPECT_EQ(test::readAll(file), "old contents");
}

INSTANTIATE_TEST_SUITE_P(StopSignals, TemporaryFileUnderASignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT));

// While a replacement is open, SIGINT gets a handler in place of its default; ignored signals stay
// ignored; after commit, or after cancel, the default is back.
TEST(FileReplacement, SignalsComeBackAsTheyWereAfterTheReplacement)
{
    test::TempDir dir;
    const auto file = dir.path() / "out.txt";
    const auto defaultAction = [](int signalNumber) {
        struct sigaction now = {};
        ::sigaction(signalNumber, nullptr, &now);
        return now.sa_handler == SIG_DFL;
    };
    const auto oldInt = std::signal(SIGINT, SIG_DFL);
    const auto oldTerm = std::signal(SIGTERM, SIG_IGN);
    {
        FileReplacement replacement(file);
        ASSERT_TRUE(replacement.open());
        EXPECT_FALSE(defaultAction(SIGINT)); // would remove the temporary file
        // std::signal returns the action in force and sets SIG_IGN again, which changes nothing.
        EXPECT_EQ(std::signal(SIGTERM, SIG_IGN), SIG_IGN); // ignored stays ignored
        ASSERT_TRUE(replacement.write("new"));
        ASSERT_TRUE(replacement.commit());
        EXPECT_TRUE(defaultAction(SIGINT));
    }
    {
        FileReplacement cancelled(file);
        ASSERT_TRUE(cancelled.open());
        cancelled.cancel();
        EXPECT_TRUE(defaultAction(SIGINT));
    }
    std::signal(SIGINT, oldInt);
    std::signal(SIGTERM, oldTerm);
    // The cancelled replacement left the committed contents alone and left no temporary file.
    EXPECT_EQ(test::readAll(file), "new");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(FileReplacement, AFolderNamedWithATrailingSlashIsAFolder)
{
    test::TempDir dir;
    fs::create_directory(dir.path() / "sub");
    // An existing folder named with a trailing slash is refused as a folder; a missing one gives
    // "no file name given".
    const Status status = writeFileAtomically((dir.path() / "sub").string() + "/", "x");
    EXPECT_FALSE(status);
    EXPECT_NE(status.describe().find("is a folder, not a file"), std::string::npos)
        << status.describe();
    const Status missing = writeFileAtomically((dir.path() / "none").string() + "/", "x");
    EXPECT_NE(missing.describe().find("no file name given"), std::string::npos)
        << missing.describe();
}

TEST(FileReplacement, ReadOnlyFileIsRefusedAndUntouchedEvenInAWritableFolder)
{
    test::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all); // the rename would be allowed
    const auto file = dir.write("locked.txt", "old contents");
    // Read-only for everyone while the folder stays fully writable.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    // Run as an ordinary user because root is not stopped by file permissions.
    const std::string result
        = runAsOrdinaryUser([&] { return outcome(writeFileAtomically(file, "new contents")); });
    EXPECT_NE(result.find("failed: "), std::string::npos) << result;
    EXPECT_NE(result.find("locked.txt"), std::string::npos) << result;
    EXPECT_NE(result.find("read-only"), std::string::npos) << result;
    EXPECT_EQ(test::readAll(file), "old contents");
    // Neither the contents nor the mode changed, and no temporary file was left.
    EXPECT_EQ(statOf(file).st_mode & 07777, 0444u);
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

struct ModeCase
{
    const char *name;
    bool exists;
    mode_t oldMode; // for an existing file
    // Mask in force while the replacement runs.
    mode_t umask;
    // Expected mode after commit.
    mode_t finalMode;
};

void PrintTo(const ModeCase &c, std::ostream *out)
{
    *out << c.name;
}

class ReplacementModes : public ::testing::TestWithParam<ModeCase>
{
};

// The temporary file sits in the target's folder with mode 0600 while it is written; on commit the
// file takes the old file's mode and, as root, its owner, or for a new file 0666 less the umask.
TEST_P(ReplacementModes, TemporaryIsPrivateThenTakesTheOldModeAndOwner)
{
    const ModeCase &c = GetParam();
    test::TempDir dir;
    const auto file = dir.path() / "settings.txt";
    const bool root = ::geteuid() == 0;
    if (c.exists) {
        dir.write("settings.txt", "old");
        ASSERT_EQ(::chmod(file.c_str(), c.oldMode), 0);
        if (root) {
            ASSERT_EQ(::chown(file.c_str(), Nobody, NoGroup), 0);
        }
    }
    // The umask is process-wide, so it is set just around the replacement and restored before any
    // assertion can end the test.
    const mode_t oldMask = ::umask(c.umask);

    FileReplacement replacement(file);
    const Status opened = replacement.open();
    ASSERT_TRUE(opened) << opened.describe();
    // A regular file is always replaced through a temporary file, never written in place.
    ASSERT_FALSE(replacement.writesDirectly());
    const auto temporary = replacement.temporaryPath();
    EXPECT_EQ(temporary.parent_path(), file.parent_path());
    // While it is written, nobody but the owner can read the new contents.
    EXPECT_EQ(statOf(temporary).st_mode & 07777, 0600u);
    ASSERT_TRUE(replacement.write("new"));
    const Status committed = replacement.commit();
    ::umask(oldMask);
    ASSERT_TRUE(committed) << committed.describe();

    EXPECT_EQ(test::readAll(file), "new");
    const struct stat info = statOf(file);
    EXPECT_EQ(info.st_mode & 07777, c.finalMode);
    if (c.exists && root) {
        EXPECT_EQ(info.st_uid, Nobody);
        EXPECT_EQ(info.st_gid, NoGroup);
    } else {
        EXPECT_EQ(info.st_uid, ::geteuid());
    }
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// Worked values for new files: 0666 less 022 gives 0644, less 077 gives 0600, less 0 stays 0666;
// an existing file keeps its mode whatever the mask, as 0604 under 077 shows.
INSTANTIATE_TEST_SUITE_P(Modes, ReplacementModes,
                         ::testing::Values(ModeCase {"GroupReadable", true, 0640, 022, 0640},
                                           ModeCase {"OthersOnly", true, 0604, 077, 0604},
                                           ModeCase {"NewFileUsualUmask", false, 0, 022, 0644},
                                           ModeCase {"NewFilePrivateUmask", false, 0, 077, 0600},
                                           ModeCase {"NewFileOpenUmask", false, 0, 0, 0666}));

// cancel removes the temporary file and empties temporaryPath; destroying an opened, uncommitted
// replacement removes it as well.
TEST(FileReplacement, CancelledOrAbandonedReplacementLeavesNothing)
{
    test::TempDir dir;
    const auto file = dir.write("keep.txt", "old");
    {
        FileReplacement replacement(file);
        ASSERT_TRUE(replacement.open());
        ASSERT_TRUE(replacement.write("half"));
        replacement.cancel();
        EXPECT_TRUE(replacement.temporaryPath().empty());
    }
    {
        FileReplacement abandoned(file);
        ASSERT_TRUE(abandoned.open());
        ASSERT_TRUE(abandoned.write("half"));
    }
    EXPECT_EQ(test::readAll(file), "old");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(FileReplacement, WritePastTheFileSizeLimitFailsAndLeavesNoTemporary)
{
    // SIGXFSZ keeps its default action, which would end the test program.
    test::TempDir dir;
    const auto file = dir.write("keep.txt", "old contents");
    struct rlimit old
    {
    };
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_DFL);
    struct rlimit small = old;
    // Only the soft limit is lowered, so the old one can be set back afterwards.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 5000 and 101 bytes exceed the 100-byte limit and must fail naming it; exactly 100 bytes must
    // fit.
    const Status replaced = writeFileAtomically(file, std::string(5000, 'x'));
    const Status created = writeFileAtomically(dir.path() / "new.txt", std::string(101, 'x'));
    const Status fits = writeFileAtomically(dir.path() / "fits.txt", std::string(100, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    for (const Status &status : {replaced, created}) {
        EXPECT_FALSE(status);
        EXPECT_NE(status.describe().find("File too large"), std::string::npos) << status.describe();
        EXPECT_NE(status.describe().find("file-size limit of 100 bytes"), std::string::npos)
            << status.describe();
    }
    EXPECT_TRUE(fits) << fits.describe();
    EXPECT_EQ(test::readAll(file), "old contents");
    // The failed new.txt left nothing, and keep.txt still holds its old contents.
    EXPECT_EQ(entriesIn(dir.path()), 2u); // keep.txt and fits.txt
}

// --- reading a file -----------------------------------------------------------

TEST(ReadFileBytes, RefusesAtOnceWhatIsNotASmallRegularFile)
{
    test::TempDir dir;
    const auto fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0); // no writer: reading it would wait forever
    // Resizing makes the sparse file 17 MiB long (17825792 bytes) without writing its contents.
    const auto sparse = dir.path() / "sparse.txt";
    const auto justOver = dir.path() / "over.txt";
    const auto limit = dir.path() / "limit.txt";
    fs::create_directory(dir.path() / "folder");
    std::ofstream(sparse).close();
    fs::resize_file(sparse, 17u * 1024 * 1024);
    std::ofstream(justOver).close();
    // One byte over MaxReadBytes, while limit.txt is exactly MaxReadBytes long and must still
    // read.
    fs::resize_file(justOver, MaxReadBytes + 1);
    std::ofstream(limit).close();
    fs::resize_file(limit, MaxReadBytes);

    const struct
    {
        fs::path path;
        const char *message; // part of the failure, or null when the file reads
    } cases[] = {
        {fifo, "is a named pipe, not a regular file"},
        {"/dev/zero", "is a device, not a regular file"},
        {dir.path() / "folder", "is a folder"},
        {sparse, "is 17825792 bytes; files larger than 16 MiB are not read"},
        {justOver, "is 16777217 bytes"},
        {dir.path() / "missing.txt", "cannot open: No such file or directory"},
        {limit, nullptr},
    };
    for (const auto &c : cases) {
        // On success the whole file replaces this text: the size must equal the file's, not
        // include "previous".
        std::string bytes = "previous";
        const Status status = readFileBytes(c.path, bytes);
        if (!c.message) {
            ASSERT_TRUE(status) << status.describe();
            EXPECT_EQ(bytes.size(), MaxReadBytes);
            continue;
        }
        EXPECT_FALSE(status) << c.path;
        // A failure carries the path in file and the reason in message.
        EXPECT_EQ(status.file, c.path.string());
        EXPECT_NE(status.message.find(c.message), std::string::npos) << status.message;
    }
}

// An LF ends a line and is not part of it; a CR is dropped only right before an LF; a final LF
// adds no empty line; NUL bytes are ordinary; count() equals the number of lines handed out.
TEST(LineReader, CutsLinesAsTheFilesAreRead)
{
    const struct
    {
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"\n\n", {"", ""}},
        {"a\rb\r", {"a\rb\r"}}, // a CR counts only before an LF
        {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
    };
    for (const auto &c : cases) {
        LineReader reader(c.bytes);
        std::vector<std::string> lines;
        // next fills line and returns true until the bytes are used up.
        for (std::string_view line; reader.next(line);)
            lines.emplace_back(line);
        EXPECT_EQ(lines, c.lines) << c.bytes;
        EXPECT_EQ(reader.count(), static_cast<int>(c.lines.size()));
    }
}

// Any name reaching the same file counts: a path with ".", a symbolic link, a hard link. A
// different file, or a name that does not exist, does not.
TEST(IsSameFile, AnyNameOfTheSameFile)
{
    test::TempDir dir;
    const auto file = dir.write("settings.txt", "x");
    const auto other = dir.write("other.txt", "x");
    fs::create_symlink("settings.txt", dir.path() / "link");
    fs::create_hard_link(file, dir.path() / "hard");
    const struct
    {
        fs::path name;
        bool same;
    } cases[] = {
        {file, true},
        {dir.path() / "." / "settings.txt", true},
        {dir.path() / "link", true},
        {dir.path() / "hard", true},
        {other, false},
        {dir.path() / "missing.txt", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isSameFile(file, c.name), c.same) << c.name;
    // A missing name is not the same file even as itself.
    EXPECT_FALSE(isSameFile(dir.path() / "missing.txt", dir.path() / "missing.txt"));
}

} // namespace
} // namespace vextrel
