#include "winapi/files/spool_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "winapi/errors/errors.h"

namespace {
// The folder and those above it that are missing, for the user alone.
void MakeFolders(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        mkdir(folder.substr(0, slash).c_str(), 0700);
        if (slash == std::string::npos)
            break;
    }
}
}  // namespace

DWORD SpoolFile::Create(const std::string& folder)
{
    m_fd.Reset();
    m_size = 0;
    if (folder.empty())
        return ERROR_PATH_NOT_FOUND;
    MakeFolders(folder);
    // Without a name from the start: nobody can open it by one, and nothing is left behind.
    UniqueFd fd(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!fd.Valid() && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // A file system without unnamed files: a new name of our own, removed at once.
        std::string name = folder + (folder.back() == '/' ? "" : "/") + "server-log-XXXXXX";
        std::vector<char> path(name.begin(), name.end());
        path.push_back('\0');
        fd = UniqueFd(mkostemp(path.data(), O_CLOEXEC));
        if (fd.Valid())
            unlink(path.data());
    }
    if (!fd.Valid())
        return WinErrorFromErrno(errno);
    m_fd = std::move(fd);
    return ERROR_SUCCESS;
}

bool SpoolFile::IsOpen() const { return m_fd.Valid(); }

DWORD SpoolFile::Append(const char* data, std::size_t size)
{
    if (!m_fd.Valid())
        return ERROR_INVALID_HANDLE;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(m_fd.Get(), data + done, size - done, static_cast<off_t>(m_size + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            // What part was written goes again: the file ends where it ended.
            (void)ftruncate(m_fd.Get(), static_cast<off_t>(m_size));
            return WinErrorFromErrno(error);
        }
        done += static_cast<std::size_t>(n);
    }
    m_size += size;
    return ERROR_SUCCESS;
}

DWORD SpoolFile::Map(std::uint64_t offset, std::size_t length, FileMapping& mapping) const
{
    if (!m_fd.Valid())
        return ERROR_INVALID_HANDLE;
    if (offset + length > m_size)
        return ERROR_INVALID_PARAMETER;
    return mapping.MapOwnRange(m_fd.Get(), offset, length);
}

DWORD SpoolFile::CutTo(std::uint64_t size)
{
    if (!m_fd.Valid())
        return ERROR_INVALID_HANDLE;
    if (size > m_size)
        return ERROR_INVALID_PARAMETER;
    if (ftruncate(m_fd.Get(), static_cast<off_t>(size)) != 0)
        return WinErrorFromErrno(errno);
    m_size = size;
    return ERROR_SUCCESS;
}
