#include "winapi/files/windows/file_helpers.h"

#include <atomic>

std::wstring WidePath(const std::string& path)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), static_cast<int>(path.size()), wide.data(), n);
    const bool absolute = wide.size() > 2 && wide[1] == L':' && (wide[2] == L'\\' || wide[2] == L'/');
    if (wide.size() < MAX_PATH - 12 || !absolute || wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    for (wchar_t& c : wide)
        if (c == L'/')
            c = L'\\';  // the \\?\ form takes no other separator
    return L"\\\\?\\" + wide;
}

DWORD WriteWhole(HANDLE file, const std::string& bytes)
{
    size_t done = 0;
    do {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr))
            return GetLastError();
        if (written == 0 && chunk != 0)
            return ERROR_HANDLE_DISK_FULL;
        done += written;
    } while (done < bytes.size());
    return ERROR_SUCCESS;
}

DWORD ReadWhole(HANDLE file, std::string& content, size_t limit)
{
    content.clear();
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr))
            return GetLastError();
        if (got == 0)
            return ERROR_SUCCESS;
        if (content.size() + got > limit)
            return ERROR_FILE_CORRUPT;
        content.append(buffer, got);
    }
}

DWORD ReadRegularFile(const std::string& path, std::string& content, size_t limit)
{
    UniqueHandle file(CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return GetLastError();
    if (GetFileType(file.Get()) != FILE_TYPE_DISK)
        return ERROR_ACCESS_DENIED;
    return ReadWhole(file.Get(), content, limit);
}

DWORD CreateUniqueFile(const std::string& prefix, std::string& path, UniqueHandle& file, DWORD attributes)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++) + "-" +
               std::to_string(GetTickCount64() % 100000);
        file = UniqueHandle(CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL | attributes, nullptr));
        if (file.Valid())
            return ERROR_SUCCESS;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return GetLastError();
    }
    return ERROR_FILE_EXISTS;
}

DWORD MoveOver(const std::string& from, const std::string& to, bool durable)
{
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), flags))
            return ERROR_SUCCESS;
        DWORD rc = GetLastError();
        if ((rc != ERROR_ACCESS_DENIED && rc != ERROR_SHARING_VIOLATION) || attempt == 50)
            return rc;
        Sleep(10);
    }
}
