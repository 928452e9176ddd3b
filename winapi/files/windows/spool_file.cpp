#include "winapi/files/spool_file.h"

#include <windows.h>

#include <algorithm>
#include <limits>

namespace {
// The folder and those above it that are missing.
void MakeFolders(const std::string& folder)
{
    for (std::size_t at = folder.find_first_of("\\/", 3);; at = folder.find_first_of("\\/", at + 1)) {
        CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
        if (at == std::string::npos)
            break;
    }
}
}  // namespace

DWORD SpoolFile::Create(const std::string& folder)
{
    m_file.Reset();
    m_size = 0;
    if (folder.empty())
        return ERROR_PATH_NOT_FOUND;
    MakeFolders(folder);
    char name[MAX_PATH + 1] = {};
    if (GetTempFileNameA(folder.c_str(), "slg", 0, name) == 0)
        return GetLastError();
    // Shared with nobody and removed by the system when the last handle closes, however the program ends;
    // FILE_ATTRIBUTE_TEMPORARY keeps it in the cache where memory allows.
    UniqueHandle file(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file.Valid()) {
        const DWORD rc = GetLastError();
        DeleteFileA(name);
        return rc;
    }
    m_file = std::move(file);
    return ERROR_SUCCESS;
}

bool SpoolFile::IsOpen() const { return m_file.Valid(); }

namespace {
bool SetEnd(HANDLE file, std::uint64_t size)
{
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}
}  // namespace

DWORD SpoolFile::Append(const char* data, std::size_t size)
{
    if (!m_file.Valid())
        return ERROR_INVALID_HANDLE;
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        const std::uint64_t offset = m_size + done;
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        const DWORD step = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(m_file.Get(), data + done, step, &wrote, &at) || wrote == 0) {
            const DWORD rc = wrote == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
            SetEnd(m_file.Get(), m_size);
            return rc;
        }
        done += wrote;
    }
    m_size += size;
    return ERROR_SUCCESS;
}

DWORD SpoolFile::Map(std::uint64_t offset, std::size_t length, FileMapping& mapping) const
{
    if (!m_file.Valid())
        return ERROR_INVALID_HANDLE;
    if (offset + length > m_size)
        return ERROR_INVALID_PARAMETER;
    return mapping.MapOwnRange(m_file.Get(), offset, length);
}

DWORD SpoolFile::CutTo(std::uint64_t size)
{
    if (!m_file.Valid())
        return ERROR_INVALID_HANDLE;
    if (size > m_size)
        return ERROR_INVALID_PARAMETER;
    if (!SetEnd(m_file.Get(), size))
        return GetLastError();
    m_size = size;
    return ERROR_SUCCESS;
}
