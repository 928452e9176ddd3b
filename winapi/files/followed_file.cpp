#include "winapi/files/followed_file.h"

#include "winapi/files/change_notification.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "winapi/errors/errors.h"

DWORD FollowedFile::Open(const std::string& path)
{
    Close();
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid())
        return WinErrorFromErrno(errno);
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0)
        return WinErrorFromErrno(errno);
    if (S_ISDIR(st.st_mode))
        return ERROR_ACCESS_DENIED;
    m_fd = std::move(fd);
    m_path = path;
    m_offset = 0;
    return ERROR_SUCCESS;
}

void FollowedFile::Close() { m_fd.Reset(); }

bool FollowedFile::IsOpen() const { return m_fd.Valid(); }

DWORD FollowedFile::Read(char* buffer, std::size_t limit, std::size_t& got)
{
    got = 0;
    while (got < limit) {
        const ssize_t n = pread(m_fd.Get(), buffer + got, limit - got, static_cast<off_t>(m_offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            return errno == EAGAIN ? ERROR_SUCCESS : WinErrorFromErrno(errno);
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
        m_offset += static_cast<std::uint64_t>(n);
    }
    return ERROR_SUCCESS;
}

FollowedFile::Change FollowedFile::WhatChanged()
{
    struct stat open {}, named {};
    if (fstat(m_fd.Get(), &open) != 0 || stat(m_path.c_str(), &named) != 0 || named.st_dev != open.st_dev ||
        named.st_ino != open.st_ino)
        return Change::kReplaced;
    return static_cast<std::uint64_t>(open.st_size) < m_offset ? Change::kCut : Change::kNone;
}

HANDLE FollowedFile::WatchWrites() const
{
    // The open file itself, by its descriptor: the watch is on the file, wherever it is renamed to.
    return FindFirstFileChangeNotification(("/proc/self/fd/" + std::to_string(m_fd.Get())).c_str());
}

DWORD FollowedFile::Size(std::uint64_t& size) const
{
    struct stat st {};
    if (fstat(m_fd.Get(), &st) != 0)
        return WinErrorFromErrno(errno);
    size = static_cast<std::uint64_t>(st.st_size);
    return ERROR_SUCCESS;
}

DWORD FollowedFile::MapStart(std::uint64_t length, FileMapping& mapping) const { return mapping.Map(m_fd.Get(), length); }
