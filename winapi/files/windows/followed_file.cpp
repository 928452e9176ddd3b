#include "winapi/files/followed_file.h"

#include <windows.h>

#include <algorithm>

namespace {
UniqueHandle OpenShared(const std::string& path)
{
    // Shared for writing, renaming and removal: the writer goes on as if nobody read.
    return UniqueHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool SameFile(HANDLE a, HANDLE b)
{
    BY_HANDLE_FILE_INFORMATION x{}, y{};
    return GetFileInformationByHandle(a, &x) && GetFileInformationByHandle(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
           x.nFileIndexLow == y.nFileIndexLow;
}
}  // namespace

DWORD FollowedFile::Open(const std::string& path)
{
    Close();
    UniqueHandle file = OpenShared(path);
    if (!file.Valid())
        return GetLastError();
    m_file = std::move(file);
    m_path = path;
    m_offset = 0;
    return ERROR_SUCCESS;
}

void FollowedFile::Close() { m_file.Reset(); }

bool FollowedFile::IsOpen() const { return m_file.Valid(); }

DWORD FollowedFile::Read(char* buffer, std::size_t limit, std::size_t& got)
{
    got = 0;
    while (got < limit) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(m_offset);
        at.OffsetHigh = static_cast<DWORD>(m_offset >> 32);
        DWORD n = 0;
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(limit - got, 1u << 30));
        if (!ReadFile(m_file.Get(), buffer + got, ask, &n, &at)) {
            const DWORD code = GetLastError();
            return code == ERROR_HANDLE_EOF ? ERROR_SUCCESS : code;
        }
        if (n == 0)
            break;
        got += n;
        m_offset += n;
    }
    return ERROR_SUCCESS;
}

FollowedFile::Change FollowedFile::WhatChanged()
{
    LARGE_INTEGER size{};
    UniqueHandle named = OpenShared(m_path);
    if (!GetFileSizeEx(m_file.Get(), &size) || !named.Valid() || !SameFile(named.Get(), m_file.Get()))
        return Change::kReplaced;
    return static_cast<std::uint64_t>(size.QuadPart) < m_offset ? Change::kCut : Change::kNone;
}

HANDLE FollowedFile::WatchWrites() const
{
    const std::size_t slash = m_path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? m_path.substr(0, 1) : m_path.substr(0, slash);
    return FindFirstChangeNotificationA(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
}

DWORD FollowedFile::Size(std::uint64_t& size) const
{
    LARGE_INTEGER got{};
    if (!GetFileSizeEx(m_file.Get(), &got))
        return GetLastError();
    size = static_cast<std::uint64_t>(got.QuadPart);
    return ERROR_SUCCESS;
}

DWORD FollowedFile::MapStart(std::uint64_t length, FileMapping& mapping) const
{
    return mapping.Map(m_file.Get(), length);
}
