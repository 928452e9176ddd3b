#pragma once
#if defined(_WIN32)
// On Windows the layer is Winsock itself: its calls are brought into namespace ws, where the code above
// calls them, and only the test seam for the machine's own addresses is ours.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>

#include "winapi/kernel/wait_objects.h"

namespace ws {
using ::hostent;
using ::LPCONDITIONPROC;
using ::SOCKET;
using ::WSABUF;
using ::WSADATA;
using ::WSAEVENT;
using ::WSANETWORKEVENTS;

using ::bind;
using ::closesocket;
using ::connect;
using ::gethostname;
using ::getsockname;
using ::listen;
using ::shutdown;
using ::socket;
using ::WSAAccept;
using ::WSACleanup;
using ::WSACloseEvent;
using ::WSACreateEvent;
using ::WSAEnumNetworkEvents;
using ::WSAEventSelect;
using ::WSAGetLastError;
using ::WSARecv;
using ::WSAResetEvent;
using ::WSASend;
using ::WSASetEvent;
using ::WSASetLastError;
using ::WSAStartup;
using ::WSAWaitForMultipleEvents;

// The system's gethostbyname, except for the machine's own name while a test sets its addresses.
hostent* gethostbyname(const char* name);
using LocalAddressSource = int (*)(std::uint32_t* addresses, int room);
void SetLocalAddressSource(LocalAddressSource source);  // null restores the system's answer
}  // namespace ws
#else
// A Winsock 2 layer over POSIX sockets: Winsock's calls, numeric error codes and network-event rules.
// The byte order helpers (htons, htonl, ...) come with the layer, as with <winsock2.h>.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "winapi/base/win_types.h"
#include "winapi/errors/errors.h"
#include "winapi/kernel/wait_objects.h"

// Winsock's types, constants and codes are global names, as <winsock2.h> gives them (where most are
// macros and cannot be qualified); the calls live in namespace ws, beside the POSIX functions of the
// same names.

using SOCKET = std::uintptr_t;  // never 0
constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
constexpr int SOCKET_ERROR = -1;
using WSAEVENT = HANDLE;

constexpr long FD_READ = 0x01;
constexpr long FD_WRITE = 0x02;
constexpr long FD_OOB = 0x04;
constexpr long FD_ACCEPT = 0x08;
constexpr long FD_CONNECT = 0x10;
constexpr long FD_CLOSE = 0x20;
constexpr long FD_ALL_EVENTS = 0x3FF;
constexpr int FD_READ_BIT = 0, FD_WRITE_BIT = 1, FD_OOB_BIT = 2, FD_ACCEPT_BIT = 3, FD_CONNECT_BIT = 4,
              FD_CLOSE_BIT = 5, FD_MAX_EVENTS = 10;

constexpr int SD_RECEIVE = 0, SD_SEND = 1, SD_BOTH = 2;

constexpr DWORD WSA_MAXIMUM_WAIT_EVENTS = 64;
constexpr DWORD WSA_WAIT_EVENT_0 = 0;
constexpr DWORD WSA_WAIT_TIMEOUT = 258;
constexpr DWORD WSA_WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD WSA_INFINITE = 0xFFFFFFFF;

constexpr int CF_ACCEPT = 0, CF_REJECT = 1;

// The Winsock error codes are in the one list of codes (winapi/errors/errors.h).

struct WSADATA {
    std::uint16_t wVersion;
    std::uint16_t wHighVersion;
};

struct WSANETWORKEVENTS {
    long lNetworkEvents;
    int iErrorCode[FD_MAX_EVENTS];
};

struct WSABUF {
    std::uint32_t len;
    char* buf;
};

struct QOS;
using LPQOS = QOS*;
using GROUP = unsigned int;
using DWORD_PTR = std::uintptr_t;
using LPCONDITIONPROC = int (*)(WSABUF* callerId, WSABUF* callerData, LPQOS sqos, LPQOS gqos, WSABUF* calleeId,
                                WSABUF* calleeData, GROUP* group, DWORD_PTR callbackData);

namespace ws {
using ::SOCKET;
using ::WSAEVENT;
using ::WSADATA;
using ::WSANETWORKEVENTS;
using ::WSABUF;
using ::LPCONDITIONPROC;

struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};

int WSAStartup(std::uint16_t version, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int code);

// The Winsock code for the same failure as an errno value.
int WsaErrorFromErrno(int err);
// The errno value that means what the Winsock code means (the first one mapped to it), or -1.
int ErrnoFromWsaError(int code);

SOCKET socket(int family, int type, int protocol);
int bind(SOCKET s, const sockaddr* address, int length);
int listen(SOCKET s, int backlog);
int getsockname(SOCKET s, sockaddr* address, int* length);
// A non-blocking connect fails with WSAEWOULDBLOCK; its result comes as FD_CONNECT.
int connect(SOCKET s, const sockaddr* address, int length);
// Runs condition before the connection is taken; CF_REJECT refuses it with WSAECONNREFUSED.
SOCKET WSAAccept(SOCKET s, sockaddr* address, int* length, LPCONDITIONPROC condition, DWORD_PTR callbackData);
int WSARecv(SOCKET s, WSABUF* buffers, DWORD count, DWORD* received, DWORD* flags, void* overlapped,
            void* completion);
int WSASend(SOCKET s, WSABUF* buffers, DWORD count, DWORD* sent, DWORD flags, void* overlapped, void* completion);
int shutdown(SOCKET s, int how);
int closesocket(SOCKET s);

WSAEVENT WSACreateEvent();
BOOL WSACloseEvent(WSAEVENT event);
BOOL WSASetEvent(WSAEVENT event);
BOOL WSAResetEvent(WSAEVENT event);
// Makes the socket non-blocking and records the selected network events on the event object, which is
// signalled while any are recorded. Replaces an earlier selection and clears recorded events.
int WSAEventSelect(SOCKET s, WSAEVENT event, long networkEvents);
// Returns and clears the socket's recorded events with their error codes and resets the event, in one step.
int WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, WSANETWORKEVENTS* networkEvents);
DWORD WSAWaitForMultipleEvents(DWORD count, const WSAEVENT* events, BOOL waitAll, DWORD timeoutMs, BOOL alertable);

int gethostname(char* name, int length);
// For the machine's own name: the IPv4 addresses of its interfaces that are up. Failures set
// WSAHOST_NOT_FOUND, WSATRY_AGAIN, WSANO_RECOVERY or WSANO_DATA.
hostent* gethostbyname(const char* name);

// Where the machine's own addresses come from (IPv4, network byte order); tests may replace it.
using LocalAddressSource = int (*)(std::uint32_t* addresses, int room);
void SetLocalAddressSource(LocalAddressSource source);  // null restores the interfaces

}  // namespace ws
#endif
