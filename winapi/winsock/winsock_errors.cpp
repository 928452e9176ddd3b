#include "winapi/errors/error_table.h"
#include "winapi/winsock/winsock.h"

namespace ws {
int WsaErrorFromErrno(int err)
{
    for (const ErrnoMapping& m : ErrnoTable())
        if (m.err == err && m.wsaCode != 0)
            return m.wsaCode;
    return WSAEINVAL;
}

int ErrnoFromWsaError(int code)
{
    for (const ErrnoMapping& m : ErrnoTable())
        if (m.wsaCode != 0 && m.wsaCode == code)
            return m.err;
    return -1;
}

// One last error per thread, as on Windows, where the two calls read the same value.
int WSAGetLastError() { return static_cast<int>(::GetLastError()); }
void WSASetLastError(int code) { ::SetLastError(static_cast<DWORD>(code)); }

}  // namespace ws
