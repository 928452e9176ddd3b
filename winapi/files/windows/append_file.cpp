#include "winapi/files/append_file.h"

#include "winapi/files/windows/file_helpers.h"

DWORD AppendFile::Open(const std::string& path)
{
    Close();
    // The name itself is opened, a reparse point (a link, a junction) included, and then refused.
    UniqueHandle file(CreateFileA(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.Valid())
        return GetLastError();
    const DWORD type = GetFileType(file.Get());
    BY_HANDLE_FILE_INFORMATION info{};
    if (type == FILE_TYPE_DISK) {
        if (!GetFileInformationByHandle(file.Get(), &info))
            return GetLastError();
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || info.nNumberOfLinks > 1)
            return ERROR_ACCESS_DENIED;
    } else if (type != FILE_TYPE_CHAR) {
        return ERROR_ACCESS_DENIED;
    }
    m_rotatable = type == FILE_TYPE_DISK;
    m_size = m_rotatable ? (static_cast<std::int64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow) : 0;
    m_endsMidLine = false;
    if (m_size > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(m_size - 1);
        at.OffsetHigh = static_cast<DWORD>((m_size - 1) >> 32);
        char last = '\n';
        DWORD read = 0;
        if (ReadFile(file.Get(), &last, 1, &read, &at) && read == 1)
            m_endsMidLine = last != '\n';
    }
    m_file = std::move(file);
    m_path = path;
    return ERROR_SUCCESS;
}

void AppendFile::Close() { m_file.Reset(); }

bool AppendFile::IsOpen() const { return m_file.Valid(); }

bool AppendFile::StillThere() { return true; }

DWORD AppendFile::Append(const char* data, size_t size)
{
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(m_file.Get(), data, chunk, &written, nullptr))
            return GetLastError();
        if (written == 0)
            return ERROR_HANDLE_DISK_FULL;
        data += written;
        size -= written;
        m_size += written;
        m_endsMidLine = data[-1] != '\n';
    }
    return ERROR_SUCCESS;
}

DWORD AppendFile::CloseAndRotate(std::int32_t keep)
{
    m_file.Reset();
    const std::string base = m_path;
    auto gone = [](DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; };
    if (keep <= 0)
        return DeleteFileA(base.c_str()) || gone(GetLastError()) ? ERROR_SUCCESS : GetLastError();
    for (std::int32_t i = keep - 1; i >= 1; --i) {
        const std::string from = base + "." + std::to_string(i), to = base + "." + std::to_string(i + 1);
        if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) && !gone(GetLastError()))
            return GetLastError();
    }
    if (!MoveFileExA(base.c_str(), (base + ".1").c_str(), MOVEFILE_REPLACE_EXISTING) && !gone(GetLastError()))
        return GetLastError();
    return ERROR_SUCCESS;
}
