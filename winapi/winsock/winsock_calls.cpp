#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "winapi/winsock/socket_state.h"
#include "winapi/winsock/winsock.h"

namespace ws {
namespace {
using detail::Find;
using detail::LayerLock;
using detail::SocketState;

std::atomic<int> g_startups{0};

int Fail(int code)
{
    WSASetLastError(code);
    return SOCKET_ERROR;
}

int FailErrno() { return Fail(WsaErrorFromErrno(errno)); }

// A receive or send that fails because the connection broke takes the socket's pending error with it;
// the code is kept so that the FD_CLOSE recorded later still carries it.
int FailTransfer(SocketState& state)
{
    int code = WsaErrorFromErrno(errno);
    if (code == WSAECONNRESET || code == WSAECONNABORTED || code == WSAETIMEDOUT || code == WSAENETRESET ||
        code == WSAEHOSTUNREACH || code == WSAENETUNREACH) {
        if (state.brokenWith == 0)
            state.brokenWith = code;
    }
    return Fail(code);
}

// A call on a blocking socket waits for readiness here with the layer unlocked, so that one blocked
// socket never holds up the others. False when the socket was closed meanwhile.
bool WaitReady(std::unique_lock<std::mutex>& hold, const SocketState& state, short events)
{
    int fd = state.fd;
    hold.unlock();
    pollfd p{fd, events, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    hold.lock();
    return state.fd == fd && fd >= 0;
}

// The socket's state, or null with WSAENOTSOCK (LayerLock held).
std::shared_ptr<SocketState> Lookup(SOCKET s)
{
    auto state = Find(s);
    if (!state)
        WSASetLastError(WSAENOTSOCK);
    return state;
}
}  // namespace

int WSAStartup(std::uint16_t version, WSADATA* data)
{
    if ((version & 0xFF) < 2)
        return WSAVERNOTSUPPORTED;
    if (data != nullptr)
        *data = {0x0202, 0x0202};
    ++g_startups;
    return 0;
}

int WSACleanup()
{
    if (g_startups.load() <= 0)
        return Fail(WSANOTINITIALISED);
    --g_startups;
    return 0;
}

SOCKET socket(int family, int type, int protocol)
{
    // Every descriptor is non-blocking; a Winsock socket that blocks waits in WaitReady, with the
    // layer unlocked.
    int fd = ::socket(family, type | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
    if (fd < 0) {
        FailErrno();
        return INVALID_SOCKET;
    }
    return detail::Register(fd);
}

int bind(SOCKET s, const sockaddr* address, int length)
{
    std::lock_guard<std::mutex> hold(LayerLock());
    auto state = Lookup(s);
    if (!state)
        return SOCKET_ERROR;
    // Windows gives a listening socket the port alone (SO_EXCLUSIVEADDRUSE aside); a port in use by a
    // listener still fails. SO_REUSEADDR only lets a new listener reuse a port in TIME_WAIT.
    int one = 1;
    setsockopt(state->fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(state->fd, address, static_cast<socklen_t>(length)) != 0)
        return FailErrno();
    return 0;
}

int listen(SOCKET s, int backlog)
{
    std::lock_guard<std::mutex> hold(LayerLock());
    auto state = Lookup(s);
    if (!state)
        return SOCKET_ERROR;
    if (::listen(state->fd, backlog) != 0)
        return FailErrno();
    state->listening = true;
    detail::UpdateEvents(*state);
    return 0;
}

int getsockname(SOCKET s, sockaddr* address, int* length)
{
    std::lock_guard<std::mutex> hold(LayerLock());
    auto state = Lookup(s);
    if (!state)
        return SOCKET_ERROR;
    if (length == nullptr)
        return Fail(WSAEFAULT);
    socklen_t len = static_cast<socklen_t>(*length);
    if (::getsockname(state->fd, address, &len) != 0)
        return FailErrno();
    *length = static_cast<int>(len);
    return 0;
}

int connect(SOCKET s, const sockaddr* address, int length)
{
    std::unique_lock<std::mutex> hold(LayerLock());
    auto state = Lookup(s);
    if (!state)
        return SOCKET_ERROR;
    if (state->established || state->connecting)
        return Fail(state->established ? WSAEISCONN : WSAEALREADY);
    // Linux reaches the local host through 0.0.0.0; Windows refuses it.
    if (address && address->sa_family == AF_INET &&
        reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr == htonl(INADDR_ANY))
        return Fail(WSAEADDRNOTAVAIL);
    if (::connect(state->fd, address, static_cast<socklen_t>(length)) == 0) {
        if (!state->nonBlocking) {
            state->established = true;
            return 0;
        }
    } else if (errno != EINPROGRESS) {
        return FailErrno();
    }
    if (!state->nonBlocking) {
        // A blocking socket: wait for the outcome here.
        if (!WaitReady(hold, *state, POLLOUT))
            return Fail(WSAENOTSOCK);
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(state->fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err)
            return Fail(WsaErrorFromErrno(err));
        state->established = true;
        return 0;
    }
    // Non-blocking, as after WSAEventSelect: the outcome comes as FD_CONNECT, also when Linux
    // completed the connect at once.
    state->connecting = true;
    return Fail(WSAEWOULDBLOCK);
}

SOCKET WSAAccept(SOCKET s, sockaddr* address, int* length, LPCONDITIONPROC condition, std::uintptr_t callbackData)
{
    std::unique_lock<std::mutex> hold(LayerLock());
    auto listener = Lookup(s);
    if (!listener)
        return INVALID_SOCKET;
    if (!listener->listening) {
        Fail(WSAEINVAL);
        return INVALID_SOCKET;
    }
    listener->acceptEnabled = true;
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    int fd;
    while ((fd = accept4(listener->fd, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                         SOCK_CLOEXEC | SOCK_NONBLOCK)) < 0) {
        if (listener->nonBlocking || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            FailErrno();
            return INVALID_SOCKET;
        }
        if (!WaitReady(hold, *listener, POLLIN)) {
            Fail(WSAENOTSOCK);
            return INVALID_SOCKET;
        }
        peerLength = sizeof peer;
    }
    if (condition != nullptr) {
        WSABUF callerId{static_cast<std::uint32_t>(peerLength), reinterpret_cast<char*>(&peer)};
        if (condition(&callerId, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, callbackData) != CF_ACCEPT) {
            // Refused: the peer sees a reset, as when Windows rejects the connection.
            linger hard{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            ::close(fd);
            Fail(WSAECONNREFUSED);
            return INVALID_SOCKET;
        }
    }
    if (address != nullptr && length != nullptr) {
        std::copy_n(reinterpret_cast<const char*>(&peer), std::min<int>(*length, static_cast<int>(peerLength)),
                    reinterpret_cast<char*>(address));
        *length = static_cast<int>(peerLength);
    }
    // An accepted socket is established and inherits the listener's event selection.
    SOCKET accepted = detail::RegisterLocked(fd);
    auto state = Find(accepted);
    state->established = true;
    state->writeEnabled = true;
    state->nonBlocking = listener->nonBlocking;
    state->selected = listener->selected;
    state->event = listener->event;
    if (state->event)
        state->event->sockets.push_back(accepted);
    return accepted;
}

int WSARecv(SOCKET s, WSABUF* buffers, DWORD count, DWORD* received, DWORD* flags, void*, void*)
{
    std::unique_lock<std::mutex> hold(LayerLock());
    auto state = Lookup(s);
    if (!state)
        return SOCKET_ERROR;
    if (buffers == nullptr || count == 0)
        return Fail(WSAEFAULT);
    state->readEnabled = true;  // every receive re-enables FD_READ
    if (state->readShut)
        return Fail(WSAESHUTDOWN);
    ssize_t n;
    while ((n = recv(state->fd, buffers[0].buf, buffers[0].len, MSG_DONTWAIT)) < 0) {
        if (state->nonBlocking || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return FailTransfer(*state);
        if (!WaitReady(hold, *state, POLLIN))
            return Fail(WSAENOTSOCK);
    }
    if (received)
        *received = static_cast<DWORD>(n);
    if (flags)
        *flags = 0;
    return 0;
}

int WSASend(SOCKET s, WSABUF* buffers, DWORD count, DWORD* sent, DWORD, void*, void*)
{
    std::unique_lock<std::mutex> hold(LayerLock());
    auto state = Lookup(s);
    if (!state)
        return SOCKET_ERROR;
    if (buffers == nullptr || count == 0)
        return Fail(WSAEFAULT);
    if (state->writeShut)
        return Fail(WSAESHUTDOWN);
    ssize_t n;
    while ((n = send(state->fd, buffers[0].buf, buffers[0].len, MSG_NOSIGNAL | MSG_DONTWAIT)) < 0) {
        const bool full = errno == EAGAIN || errno == EWOULDBLOCK;
        if (state->nonBlocking || (!full && errno != EINTR)) {
            if (full)
                state->writeEnabled = true;  // FD_WRITE once room comes back
            return FailTransfer(*state);
        }
        if (!WaitReady(hold, *state, POLLOUT))
            return Fail(WSAENOTSOCK);
    }
    if (sent)
        *sent = static_cast<DWORD>(n);
    return 0;
}

int shutdown(SOCKET s, int how)
{
    std::lock_guard<std::mutex> hold(LayerLock());
    auto state = Lookup(s);
    if (!state)
        return SOCKET_ERROR;
    if (!state->established)
        return Fail(WSAENOTCONN);
    // Receiving is never shut on the socket itself: Linux would then report a hang-up at once, before
    // the peer has closed. Arriving data is discarded instead.
    if (how == SD_RECEIVE || how == SD_BOTH)
        state->readShut = true;
    if ((how == SD_SEND || how == SD_BOTH) && !state->writeShut) {
        state->writeShut = true;
        if (::shutdown(state->fd, SHUT_WR) != 0 && errno != ENOTCONN)
            return FailErrno();
    }
    return 0;
}

int closesocket(SOCKET s)
{
    std::lock_guard<std::mutex> hold(LayerLock());
    auto state = Lookup(s);
    if (!state)
        return SOCKET_ERROR;
    if (state->event) {
        auto& list = state->event->sockets;
        list.erase(std::remove(list.begin(), list.end(), s), list.end());
    }
    // A wait on another thread may be polling the descriptor, which keeps the connection open until
    // that poll returns: shutting it down first sends the close at once and wakes such a poll.
    ::shutdown(state->fd, SHUT_RDWR);
    ::close(state->fd);
    state->fd = -1;
    detail::Unregister(s);
    return 0;
}

}  // namespace ws
