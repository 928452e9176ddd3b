#include "winapi/files/file_io.h"

#include "winapi/base/handle.h"
#include "winapi/files/windows/file_helpers.h"

DWORD AppendEntry(const std::string& path, const std::string& bytes)
{
    // Append-only access makes each write land at the end, whoever else appends.
    UniqueHandle file(CreateFileW(WidePath(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid())
        return GetLastError();
    return WriteWhole(file.Get(), bytes);
}

DWORD ReplaceFileContent(const std::string& path, const std::string& content, bool durable)
{
    std::string fresh;
    UniqueHandle file;
    if (DWORD rc = CreateUniqueFile(path, fresh, file))
        return rc;
    DWORD rc = WriteWhole(file.Get(), content);
    if (rc == ERROR_SUCCESS && durable && !FlushFileBuffers(file.Get()))
        rc = GetLastError();
    file.Reset();
    // ReplaceFile keeps the old file's security descriptor and attributes (the INI file may hold the
    // service account's password); a file that is not there yet is simply moved into place.
    if (rc == ERROR_SUCCESS && durable &&
        ReplaceFileW(WidePath(path).c_str(), WidePath(fresh).c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr))
        return ERROR_SUCCESS;
    if (rc == ERROR_SUCCESS)
        rc = MoveOver(fresh, path, durable);
    if (rc != ERROR_SUCCESS)
        DeleteFileW(WidePath(fresh).c_str());
    return rc;
}
