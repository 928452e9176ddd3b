#include "winapi/errors/errors.h"

#include <cerrno>

#include "winapi/errors/error_table.h"

DWORD WinErrorFromErrno(int err)
{
    for (const ErrnoMapping& m : ErrnoTable())
        if (m.err == err && m.code != 0)
            return m.code;
    return ERROR_INVALID_PARAMETER;
}

void SetLastErrorFromErrno(int err) { SetLastError(WinErrorFromErrno(err)); }
void SetLastErrorFromErrno() { SetLastErrorFromErrno(errno); }
