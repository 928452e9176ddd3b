#include "platform/errors.h"

#include <cerrno>

#include "platform/error_table.h"

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

DWORD WinErrorFromErrno(int err)
{
    for (const ErrnoMapping& m : ErrnoTable())
        if (m.err == err)
            return m.code;
    return ERROR_INVALID_PARAMETER;
}

void SetLastErrorFromErrno(int err) { SetLastError(WinErrorFromErrno(err)); }
void SetLastErrorFromErrno() { SetLastErrorFromErrno(errno); }
