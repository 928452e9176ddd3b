#include "winapi/process/module_path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "winapi/errors/errors.h"

DWORD GetModuleFileNameA(const void* module, char* buffer, DWORD size)
{
    if (module != nullptr || buffer == nullptr || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n < 0) {
        SetLastErrorFromErrno();
        return 0;
    }
    if (static_cast<size_t>(n) >= sizeof path || static_cast<DWORD>(n) >= size) {
        size_t keep = std::min<size_t>(size - 1, static_cast<size_t>(n));
        std::memcpy(buffer, path, keep);
        buffer[keep] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path, static_cast<size_t>(n));
    buffer[n] = '\0';
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(n);
}
