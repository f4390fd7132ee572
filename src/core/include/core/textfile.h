#pragma once

#include "core/status.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vextrel {

// The largest file the readers take. A settings file is about 10 KB and the
// table files are smaller; anything this large is not one of them.
inline constexpr std::uintmax_t MaxReadBytes = 16u * 1024 * 1024;

// Reads a whole regular file as bytes. A folder, a named pipe, a device or a
// file larger than MaxReadBytes is refused at once, without reading (or
// waiting on) it. Fails with a status naming the file.
Status readFileBytes(const std::filesystem::path &path, std::string &bytes);

// Walks bytes line by line without copying them. Lines end at LF; a CR right
// before the LF is dropped. A final line without a line end still counts;
// nothing after the last LF does.
class LineReader
{
public:
    explicit LineReader(std::string_view bytes)
        : m_rest(bytes)
    {
    }

    // The next line, without its line end; false when there is none.
    bool next(std::string_view &line);
    // Lines handed out so far.
    int count() const { return m_count; }

private:
    std::string_view m_rest;
    int m_count = 0;
};

// Replaces a file with new contents, with the care the user's files deserve:
//
// - a regular file is never written in place: the bytes go to a temporary file
//   beside it (created exclusively, readable by the owner only), which is
//   flushed to disk, given the old file's mode, owner and group (as far as
//   permitted; a new file gets 0666 less the umask) and renamed over it; the
//   folder is flushed afterwards. On any failure the old file is untouched
//   and the temporary file is removed.
// - a symbolic link (or a chain of them) stays a link: the file it points to
//   is replaced (or created, for a link to a missing file).
// - a target that exists but is not a regular file (a device, a named pipe,
//   /dev/stdout) is opened and written into, as a shell redirection would.
// - an existing file the user may not write is refused and left alone, even
//   when its folder would allow the rename.
// - a write past the process's file-size limit fails with a message instead
//   of ending the program.
// - a stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) that would end the
//   program while the temporary file exists removes it first; signals the
//   program handles or ignores are left as they are.
// - opening a named pipe never waits for a reader (none: refused at once),
//   and a write waits for a slow one only until a stop is requested.
//
// open(), then write() as often as needed, then commit(). Destroying an
// uncommitted replacement cancels it.
class FileReplacement
{
public:
    explicit FileReplacement(std::filesystem::path target);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    Status open();
    Status write(std::string_view bytes);
    Status commit();
    // Drops the temporary file; the target stays as it was.
    void cancel();

    // True when the target is written into directly (not a regular file).
    bool writesDirectly() const { return m_direct; }
    // The temporary file while one is open, else empty.
    const std::filesystem::path &temporaryPath() const { return m_temporary; }

private:
    Status failure(const std::string &what, int error);
    Status openDirectly();
    void closeFile();
    bool armTemporaryCleanup();
    void disarmTemporaryCleanup();

    std::filesystem::path m_target; // as given: the name in messages
    std::filesystem::path m_final; // the file that is replaced, links resolved
    std::filesystem::path m_temporary;
    int m_fd = -1;
    bool m_direct = false;
    bool m_existed = false;
    mode_t m_mode = 0;
    uid_t m_owner = 0;
    gid_t m_group = 0;
    std::uintmax_t m_written = 0;
    bool m_cleanupArmed = false; // a stop signal removes m_temporary
};

// Writes all of bytes to fd. A pipe or terminal that takes no more is waited
// for in short slices, and the wait ends as soon as ioStopRequested() says a
// stop was requested (a signal that lands in it is never restarted over).
// Gives 0, the errno of a failed write, or ECANCELED when a stop request
// ended the wait.
int writeAllOrStop(int fd, std::string_view bytes);

// The process's check for a stop request, which the waits for I/O obey;
// none (never stop) unless one is set. The keyboard link's signal handling
// sets it while it is installed. Gives the previous one.
using IoStopCheck = bool (*)();
IoStopCheck setIoStopCheck(IoStopCheck check);
bool ioStopRequested();

// Replaces path with bytes through a FileReplacement.
Status writeFileAtomically(const std::filesystem::path &path, std::string_view bytes);

// True when both names lead to the same existing file (hard or symbolic
// links, "./name" and the like included).
bool isSameFile(const std::filesystem::path &a, const std::filesystem::path &b);

} // namespace vextrel
