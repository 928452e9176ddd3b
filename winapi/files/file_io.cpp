#include "winapi/files/file_io.h"
#include "winapi/files/user_read_access.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "winapi/errors/errors.h"
#include "winapi/base/unique_fd.h"

namespace {
DWORD LastErrno() { return WinErrorFromErrno(errno); }

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

DWORD ReadAll(int fd, std::string& content)
{
    content.clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return LastErrno();
        }
        if (n == 0)
            return ERROR_SUCCESS;
        content.append(buffer, static_cast<size_t>(n));
    }
}

DWORD ReadWholeFile(const std::string& path, std::string& content)
{
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid())
        return LastErrno();
    return ReadAll(fd.Get(), content);
}

DWORD AppendEntry(const std::string& path, const std::string& bytes)
{
    UniqueFd fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.Valid())
        return LastErrno();
    // No lock is taken, so that no run ever waits on another account's writer.
    const ssize_t n = write(fd.Get(), bytes.data(), bytes.size());
    if (n < 0)
        return LastErrno();
    if (static_cast<size_t>(n) == bytes.size())
        return ERROR_SUCCESS;
    const off_t end = lseek(fd.Get(), 0, SEEK_CUR);
    struct stat st {};
    if (n > 0 && end >= n && fstat(fd.Get(), &st) == 0 && st.st_size == end)
        (void)!ftruncate(fd.Get(), end - n);
    return ERROR_HANDLE_DISK_FULL;
}

DWORD ReadSmallFile(const std::string& path, std::string& content, size_t limit)
{
    content.clear();
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid())
        return LastErrno();
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0)
        return LastErrno();
    if (!S_ISREG(st.st_mode))
        return ERROR_ACCESS_DENIED;
    // Read as it comes, not into a buffer of the limit: a large limit costs nothing for a small file.
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return LastErrno();
        if (n == 0)
            return ERROR_SUCCESS;
        if (content.size() + static_cast<size_t>(n) > limit)
            return ERROR_FILE_CORRUPT;
        content.append(buffer, static_cast<size_t>(n));
    }
}

DWORD WriteAll(int fd, const std::string& content)
{
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return LastErrno();
        }
        done += static_cast<size_t>(n);
    }
    return ERROR_SUCCESS;
}

DWORD CreateUniqueFile(const std::string& prefix, std::string& path, int& fd)
{
    // mkstemp creates with O_EXCL and mode 0600: a planted link or file at the name makes it pick another.
    std::string name = prefix + ".XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    path = name;
    if (fd < 0)
        return LastErrno();
    return ERROR_SUCCESS;
}

DWORD ReplaceOpenedFile(int fd, const struct stat& info, const std::string& content)
{
    // Where the opened file really is: the kernel's name for the descriptor, not the path it was
    // opened by.
    char real[4096];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = readlink(self.c_str(), real, sizeof real - 1);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof real) - 1)
        return n < 0 ? LastErrno() : ERROR_INSUFFICIENT_BUFFER;
    const std::string path(real, static_cast<size_t>(n));
    const std::string name = path.substr(path.rfind('/') + 1);
    UniqueFd folder(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid())
        return LastErrno();
    // The name in that folder must still be the file that was read, and not a link.
    {
        UniqueFd check(openat(folder.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat now {};
        if (!check.Valid() || fstat(check.Get(), &now) != 0 || now.st_dev != info.st_dev || now.st_ino != info.st_ino)
            return ERROR_FILE_NOT_FOUND;
    }
    std::string temp;
    UniqueFd out;
    for (int attempt = 0; attempt < 100 && !out.Valid(); ++attempt) {
        temp = "." + name + ".new." + std::to_string(getpid()) + "." + std::to_string(random());
        out = UniqueFd(openat(folder.Get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.Valid() && errno != EEXIST)
            return LastErrno();
    }
    if (!out.Valid())
        return LastErrno();
    DWORD rc = WriteAll(out.Get(), content);
    // The owner and the permissions stay (the file can hold a password); set-id bits never do.
    if (rc == ERROR_SUCCESS && geteuid() == 0 && fchown(out.Get(), info.st_uid, info.st_gid) != 0)
        rc = LastErrno();
    if (rc == ERROR_SUCCESS && fchmod(out.Get(), info.st_mode & 0777) != 0)
        rc = LastErrno();
    // And whoever else an access list lets read it (the service's account) still may.
    if (rc == ERROR_SUCCESS && geteuid() == 0)
        rc = CopyAccessList(fd, out.Get());
    if (rc == ERROR_SUCCESS && fsync(out.Get()) != 0)
        rc = LastErrno();
    if (rc == ERROR_SUCCESS && close(out.Release()) != 0)
        rc = LastErrno();
    if (rc == ERROR_SUCCESS && renameat(folder.Get(), temp.c_str(), folder.Get(), name.c_str()) != 0)
        rc = LastErrno();
    if (rc != ERROR_SUCCESS) {
        unlinkat(folder.Get(), temp.c_str(), 0);
        return rc;
    }
    fsync(folder.Get());
    return ERROR_SUCCESS;
}

DWORD ReplaceFileContent(const std::string& path, const std::string& content, bool durable)
{
    struct stat old {};
    bool hadOld = stat(path.c_str(), &old) == 0;
    size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string newPath;
    int rawFd = -1;
    if (DWORD rc = CreateUniqueFile(FolderOf(path) + "/." + base + ".new", newPath, rawFd))
        return rc;
    UniqueFd fd(rawFd);
    DWORD rc = WriteAll(fd.Get(), content);
    if (rc == ERROR_SUCCESS && hadOld) {
        if (fchmod(fd.Get(), old.st_mode & 07777) != 0)
            rc = LastErrno();
        // Only root can give a file away; anyone else keeps the old mode, which is what protects it.
        else if ((old.st_uid != geteuid() || old.st_gid != getegid()) && fchown(fd.Get(), old.st_uid, old.st_gid) != 0 &&
                 geteuid() == 0)
            rc = LastErrno();
    }
    if (rc == ERROR_SUCCESS && durable && fsync(fd.Get()) != 0)
        rc = LastErrno();
    if (rc == ERROR_SUCCESS && close(fd.Release()) != 0)
        rc = LastErrno();
    if (rc == ERROR_SUCCESS && rename(newPath.c_str(), path.c_str()) != 0)
        rc = LastErrno();
    if (rc != ERROR_SUCCESS) {
        unlink(newPath.c_str());
        return rc;
    }
    if (!durable)
        return ERROR_SUCCESS;
    UniqueFd folder(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Valid())
        fsync(folder.Get());
    return ERROR_SUCCESS;
}
