#pragma once
#if defined(_WIN32)
// Windows declares these calls itself.
#include "winapi/base/win_types.h"
#else
#include "winapi/base/win_types.h"

// The real path of the running executable. Copies at most size - 1 characters and a NUL; returns the
// length, or size with ERROR_INSUFFICIENT_BUFFER when the path does not fit, or 0 on failure.
// Only the running program (module null) is supported.
DWORD GetModuleFileNameA(const void* module, char* buffer, DWORD size);
#endif

#include <string>
#include <vector>

#include "winapi/errors/errors.h"

// The running program's whole path, however long (no MAX_PATH buffer): GetModuleFileNameA into a buffer
// that grows until the path fits. 0, or the code of the failure (path then empty).
inline DWORD OwnProgramPath(std::string& path)
{
    path.clear();
    for (DWORD size = 512; size <= 65536; size *= 2) {
        std::vector<char> buffer(size);
        const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), size);
        if (n == 0)
            return GetLastError();
        if (n < size) {
            path.assign(buffer.data(), n);
            return ERROR_SUCCESS;
        }
    }
    return ERROR_INSUFFICIENT_BUFFER;
}
