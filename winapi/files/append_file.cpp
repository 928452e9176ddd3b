#include "winapi/files/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "winapi/errors/errors.h"

namespace {
std::string WithSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}
}  // namespace

namespace {
// Whether a user other than this process's own or root could change what a folder holds: its owner,
// or anyone through its write bits. In a sticky folder (/tmp) others cannot move what is not theirs,
// so its own write bits do not count; what lies below it is checked for itself.
bool OthersCanChange(const struct stat& st)
{
    if (st.st_uid != 0 && st.st_uid != geteuid())
        return true;
    if (st.st_mode & S_ISVTX)
        return false;
    return (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && st.st_gid != 0 && st.st_gid != getegid());
}

// Opens folder one part at a time from the root (or the working folder), never through a link, and
// refuses a folder on the way that another user could change: what the file's path names must stay
// what root (or the writer) made it, all the way down.
DWORD OpenFolderSafely(const std::string& folder, UniqueFd& dir, std::string& refusal)
{
    const bool absolute = !folder.empty() && folder[0] == '/';
    std::string reached = absolute ? "/" : ".";
    dir.Reset(open(reached.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (size_t at = 0;;) {
        struct stat st {};
        if (!dir.Valid() || fstat(dir.Get(), &st) != 0)
            return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : WinErrorFromErrno(errno);
        if (OthersCanChange(st)) {
            refusal = "the folder '" + reached + "' can be changed by another user";
            return ERROR_ACCESS_DENIED;
        }
        while (at < folder.size() && folder[at] == '/')
            ++at;
        if (at >= folder.size())
            return ERROR_SUCCESS;
        const size_t end = std::min(folder.find('/', at), folder.size());
        const std::string part = folder.substr(at, end - at);
        at = end;
        if (part == ".")
            continue;
        reached = reached == "/" ? "/" + part : reached == "." && !absolute ? part : reached + "/" + part;
        UniqueFd next(openat(dir.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.Valid() && (errno == ELOOP || errno == ENOTDIR)) {
            struct stat link {};
            if (fstatat(dir.Get(), part.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
                refusal = "'" + reached + "' is a link";
                return ERROR_ACCESS_DENIED;
            }
        }
        dir = std::move(next);
    }
}
}  // namespace

DWORD AppendFile::Open(const std::string& path)
{
    Close();
    m_refusal.clear();
    const std::string full = WithSlashes(path);
    const size_t slash = full.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : full.substr(0, slash);
    std::string name = full.substr(slash + 1);
    UniqueFd dir;
    if (DWORD rc = OpenFolderSafely(folder, dir, m_refusal))
        return rc;
    // Not blocking: a FIFO without a reader fails at once instead of holding the capture up. Read and
    // write, so that the file's last byte can be read back (whether it ends mid-line decides where a
    // rotation may cut); a file that may only be written is written all the same.
    constexpr int kFlags = O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd fd(openat(dir.Get(), name.c_str(), O_RDWR | kFlags, 0640));
    bool readable = fd.Valid();
    if (!fd.Valid() && errno == EACCES)
        fd.Reset(openat(dir.Get(), name.c_str(), O_WRONLY | kFlags, 0640));
    if (!fd.Valid())
        return errno == ELOOP ? ERROR_ACCESS_DENIED : WinErrorFromErrno(errno);
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0)
        return WinErrorFromErrno(errno);
    const bool file = S_ISREG(st.st_mode) && st.st_nlink == 1;
    if (!file && !S_ISCHR(st.st_mode))
        return ERROR_ACCESS_DENIED;
    // Another user's file would receive what the program writes, and could be read by that user.
    if (file && st.st_uid != geteuid()) {
        m_refusal = "the file belongs to another user";
        return ERROR_ACCESS_DENIED;
    }
    m_rotatable = file;
    m_readable = readable;
    m_size = file ? st.st_size : 0;
    m_endsMidLine = false;
    char last = '\n';
    if (m_size > 0 && pread(fd.Get(), &last, 1, m_size - 1) == 1)
        m_endsMidLine = last != '\n';
    m_device = st.st_dev;
    m_inode = st.st_ino;
    m_folder = std::move(dir);
    m_name = std::move(name);
    m_fd = std::move(fd);
    return ERROR_SUCCESS;
}

void AppendFile::Close()
{
    m_spliceFd.Reset();
    m_fd.Reset();
    m_folder.Reset();
}

bool AppendFile::IsOpen() const { return m_fd.Valid(); }

bool AppendFile::StillThere()
{
    if (!m_rotatable)
        return true;
    struct stat st {};
    if (fstatat(m_folder.Get(), m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_dev != m_device ||
        st.st_ino != m_inode)
        return false;
    if (st.st_size != m_size) {
        // Cut or written to by someone else: the size the rotation counts is the file's own.
        m_size = st.st_size;
        char last = '\n';
        m_endsMidLine = m_size > 0 && pread(m_fd.Get(), &last, 1, m_size - 1) == 1 && last != '\n';
    }
    return true;
}

DWORD AppendFile::Append(const char* data, size_t size)
{
    const std::int64_t before = m_size;
    const bool endedMidLine = m_endsMidLine;
    while (size > 0) {
        ssize_t n = write(m_fd.Get(), data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const DWORD rc = n == 0 ? ERROR_HANDLE_DISK_FULL : WinErrorFromErrno(errno);
            RollBack(before, endedMidLine);
            return rc;
        }
        data += n;
        size -= static_cast<size_t>(n);
        m_size += n;
        m_endsMidLine = data[-1] != '\n';
    }
    return ERROR_SUCCESS;
}

void AppendFile::RollBack(std::int64_t size, bool endsMidLine)
{
    // What the file took of a write it could not take whole goes again, so that no line is torn where
    // the disk filled. A device has nothing to cut.
    if (m_rotatable && m_size != size && ftruncate(m_fd.Get(), size) != 0)
        return;  // what it took stays: the size is the file's
    m_size = size;
    m_endsMidLine = endsMidLine;
}

namespace {
// The pipe that bytes cross on their way from a program's pipe to its file, one per thread. Moving
// pages from pipe to pipe copies nothing and holds the program's pipe only for that move; the copy into
// the file is then made while the program goes on writing (a splice straight to the file would hold the
// program's pipe, and so the program, for the whole write).
struct RelayPipe {
    UniqueFd read, write;
    RelayPipe()
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        read.Reset(fds[0]);
        write.Reset(fds[1]);
        fcntl(write.Get(), F_SETPIPE_SZ, static_cast<int>(kRelaySize));  // a failure leaves it smaller
    }
    static constexpr size_t kRelaySize = 1024 * 1024;
};
}  // namespace

long AppendFile::SpliceFrom(int pipe, size_t most, SpliceLoss& loss)
{
    loss = SpliceLoss{};
    thread_local RelayPipe relay;
    if (!m_readable) {
        errno = EINVAL;  // its last byte could not be read back after a move: it is written the plain way
        return -1;
    }
    if (!relay.write.Valid())
        return -1;
    if (!m_spliceFd.Valid()) {
        // Opened again through this descriptor, not by name: the same file, whatever the folder holds now.
        m_spliceFd.Reset(open(("/proc/self/fd/" + std::to_string(m_fd.Get())).c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
        if (!m_spliceFd.Valid())
            return -1;
    }
    const ssize_t taken = splice(pipe, nullptr, relay.write.Get(), nullptr, most, SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
    if (taken <= 0)
        return taken;
    const std::int64_t before = m_size;
    const bool endedMidLine = m_endsMidLine;
    size_t left = static_cast<size_t>(taken);
    while (left > 0) {
        loff_t at = m_size;
        const ssize_t n = splice(relay.read.Get(), nullptr, m_spliceFd.Get(), &at, left, SPLICE_F_MOVE);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        m_size += n;
        left -= static_cast<size_t>(n);
    }
    if (left > 0) {
        // The file took no more: what the relay still holds goes the plain way. When that fails too, the
        // part the file took is taken back (no torn line) and the whole move is lost: the relay is left
        // empty for the next file either way.
        const int failure = errno;
        std::string rest(left, '\0');
        const ssize_t got = ::read(relay.read.Get(), rest.data(), left);
        const DWORD rc = got > 0 ? Append(rest.data(), static_cast<size_t>(got)) : WinErrorFromErrno(EIO);
        if (rc != ERROR_SUCCESS) {
            RollBack(before, endedMidLine);
            loss.bytes = static_cast<size_t>(taken);
            loss.endsMidLine = got <= 0 || rest[static_cast<size_t>(got) - 1] != '\n';
            errno = failure != 0 ? failure : EIO;
            return -1;
        }
    }
    char last = '\n';
    m_endsMidLine = pread(m_fd.Get(), &last, 1, m_size - 1) == 1 && last != '\n';
    return taken;
}

DWORD AppendFile::CloseAndRotate(std::int32_t keep)
{
    m_spliceFd.Reset();
    m_fd.Reset();
    UniqueFd folder = std::move(m_folder);
    const int dir = folder.Get();
    const char* name = m_name.c_str();
    if (keep <= 0)
        return unlinkat(dir, name, 0) == 0 || errno == ENOENT ? ERROR_SUCCESS : WinErrorFromErrno(errno);
    // A rename replaces a link at its target itself, never what the link points to.
    for (std::int32_t i = keep - 1; i >= 1; --i) {
        const std::string from = m_name + "." + std::to_string(i), to = m_name + "." + std::to_string(i + 1);
        if (renameat(dir, from.c_str(), dir, to.c_str()) != 0 && errno != ENOENT)
            return WinErrorFromErrno(errno);
    }
    if (renameat(dir, name, dir, (m_name + ".1").c_str()) != 0 && errno != ENOENT)
        return WinErrorFromErrno(errno);
    return ERROR_SUCCESS;
}
