#include <cerrno>

#include "platform/winsock.h"

namespace ws {
namespace {
struct Mapping {
    int err;
    int code;
};

// Winsock codes are 10000 + the BSD number, which differs from Linux's: mapped by name.
constexpr Mapping kTable[] = {
    {EINTR, WSAEINTR},           {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},         {EPERM, WSAEACCES},
    {EFAULT, WSAEFAULT},         {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},         {ENFILE, WSAEMFILE},
    {EWOULDBLOCK, WSAEWOULDBLOCK}, {EINPROGRESS, WSAEINPROGRESS},
    {EALREADY, WSAEALREADY},     {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ}, {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE}, {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT}, {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP}, {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT}, {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL}, {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH}, {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED}, {ECONNRESET, WSAECONNRESET},
    {EPIPE, WSAECONNRESET},      {ENOBUFS, WSAENOBUFS},
    {ENOMEM, WSAENOBUFS},        {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},     {ESHUTDOWN, WSAESHUTDOWN},
    {ETIMEDOUT, WSAETIMEDOUT},   {ECONNREFUSED, WSAECONNREFUSED},
    {ELOOP, WSAELOOP},           {ENAMETOOLONG, WSAENAMETOOLONG},
    {EHOSTDOWN, WSAEHOSTDOWN},   {EHOSTUNREACH, WSAEHOSTUNREACH},
};
}  // namespace

int WsaErrorFromErrno(int err)
{
    for (const Mapping& m : kTable)
        if (m.err == err)
            return m.code;
    return WSAEINVAL;
}

int ErrnoFromWsaError(int code)
{
    for (const Mapping& m : kTable)
        if (m.code == code)
            return m.err;
    return -1;
}

// One last error per thread, as on Windows, where the two calls read the same value.
int WSAGetLastError() { return static_cast<int>(::GetLastError()); }
void WSASetLastError(int code) { ::SetLastError(static_cast<DWORD>(code)); }

}  // namespace ws
