#pragma once
// The plain sockets the tests use for the far side of a connection: POSIX on Linux, Winsock on Windows,
// under the POSIX names the tests are written with.
#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>

using socklen_t = int;
constexpr int SOCK_CLOEXEC = 0;  // Winsock handles are not inherited unless asked for
constexpr int SHUT_RD = SD_RECEIVE, SHUT_WR = SD_SEND, SHUT_RDWR = SD_BOTH;
inline int ClosePeer(int fd) { return ::closesocket(static_cast<SOCKET>(fd)); }
inline void SetNonBlocking(int fd)
{
    u_long on = 1;
    ::ioctlsocket(static_cast<SOCKET>(fd), FIONBIO, &on);
}
inline int poll(pollfd* fds, unsigned long count, int timeoutMs) { return ::WSAPoll(fds, count, timeoutMs); }
constexpr int MSG_NOSIGNAL = 0;  // Winsock raises no signal on a broken connection
constexpr int kPeerReset = WSAECONNRESET, kPeerWouldBlock = WSAEWOULDBLOCK;
inline int LastPeerError() { return ::WSAGetLastError(); }
// Wine answers some socket calls differently from Windows; the cases that depend on one say which.
inline bool UnderWine()
{
    HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#else
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>

constexpr int kPeerReset = ECONNRESET, kPeerWouldBlock = EAGAIN;
inline int LastPeerError() { return errno; }
inline bool UnderWine() { return false; }
inline int ClosePeer(int fd) { return ::close(fd); }
inline void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }
#endif
