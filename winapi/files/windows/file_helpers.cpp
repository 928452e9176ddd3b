#include "winapi/files/windows/file_helpers.h"

#include <atomic>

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
    UniqueHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
        file = UniqueHandle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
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
        if (MoveFileExA(from.c_str(), to.c_str(), flags))
            return ERROR_SUCCESS;
        DWORD rc = GetLastError();
        if ((rc != ERROR_ACCESS_DENIED && rc != ERROR_SHARING_VIOLATION) || attempt == 50)
            return rc;
        Sleep(10);
    }
}
