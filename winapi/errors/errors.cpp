#include "winapi/errors/errors.h"

#include <cerrno>

#include "winapi/errors/error_table.h"

DWORD WinErrorFromErrno(int err)
{
    for (const ErrnoMapping& m : ErrnoTable())
        if (m.err == err)
            return m.code;
    return ERROR_INVALID_PARAMETER;
}

void SetLastErrorFromErrno(int err) { SetLastError(WinErrorFromErrno(err)); }
void SetLastErrorFromErrno() { SetLastErrorFromErrno(errno); }
