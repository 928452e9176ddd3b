#include "winapi/winsock/socket_state.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <map>

namespace ws::detail {
namespace {
std::map<SOCKET, std::shared_ptr<SocketState>>& Sockets()
{
    static std::map<SOCKET, std::shared_ptr<SocketState>> sockets;
    return sockets;
}

SOCKET g_nextHandle = 0x100;

int PendingBytes(int fd)
{
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
}

int SocketError(int fd)
{
    int err = 0;
    socklen_t len = sizeof err;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    return err;
}

void Drain(int fd)
{
    char scratch[4096];
    while (recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
    }
}
}  // namespace

std::mutex& LayerLock()
{
    static std::mutex lock;
    return lock;
}

SOCKET Register(int fd)
{
    std::lock_guard<std::mutex> hold(LayerLock());
    return RegisterLocked(fd);
}

SOCKET RegisterLocked(int fd)
{
    auto state = std::make_shared<SocketState>();
    state->fd = fd;
    // Handles count up from 0x100 within 32 bits (lists of sockets store them in four bytes) and skip
    // any still in use, so none is ever 0 or INVALID_SOCKET.
    while (Sockets().count(g_nextHandle) || g_nextHandle < 0x100 || g_nextHandle > 0xFFFFFF00)
        g_nextHandle = g_nextHandle > 0xFFFFFF00 ? 0x100 : g_nextHandle + 4;
    SOCKET handle = g_nextHandle;
    g_nextHandle += 4;
    Sockets()[handle] = state;
    return handle;
}

std::shared_ptr<SocketState> Find(SOCKET s)
{
    auto it = Sockets().find(s);
    return it == Sockets().end() ? nullptr : it->second;
}

void Unregister(SOCKET s) { Sockets().erase(s); }

SocketEvent::~SocketEvent()
{
    // Closed by any call (WSACloseEvent or CloseHandle): no socket records on it any longer.
    std::lock_guard<std::mutex> hold(LayerLock());
    for (SOCKET s : sockets)
        if (auto state = Find(s); state && state->event == this)
            state->event = nullptr;
}

void Record(SocketState& s, int bit, int error)
{
    long mask = 1L << bit;
    if (!(s.selected & mask))
        return;
    s.recorded |= mask;
    s.errors[bit] = error;
    if (s.event)
        s.event->Set();
}

void UpdateEvents(SocketState& s)
{
    if (s.fd < 0 || s.selected == 0 || s.closeRecorded)
        return;
    pollfd p{s.fd, POLLIN | POLLOUT | POLLRDHUP, 0};
    if (poll(&p, 1, 0) <= 0 && s.brokenWith == 0)
        return;
    const short rev = p.revents;

    if (s.listening) {
        if ((rev & POLLIN) && s.acceptEnabled) {
            Record(s, FD_ACCEPT_BIT, 0);
            s.acceptEnabled = false;
        }
        return;
    }
    if (s.connecting) {
        if (!(rev & (POLLOUT | POLLERR | POLLHUP)))
            return;
        s.connecting = false;
        int err = SocketError(s.fd);
        Record(s, FD_CONNECT_BIT, err ? WsaErrorFromErrno(err) : 0);
        if (err) {
            s.closeRecorded = true;  // nothing more will happen on this socket
            return;
        }
        s.established = true;
        s.writeEnabled = true;
    }
    if (!s.established)
        return;

    if (s.readShut)
        Drain(s.fd);
    // Readable without the peer's FIN, a hang-up or an error means data is waiting; only then is the
    // count not needed (a streaming receive would otherwise ask for it every time).
    int pending = 0;
    if (!s.readShut && (rev & POLLIN))
        pending = (rev & (POLLRDHUP | POLLERR | POLLHUP)) || s.brokenWith != 0 ? PendingBytes(s.fd) : 1;
    if (pending > 0 && s.readEnabled) {
        Record(s, FD_READ_BIT, 0);
        s.readEnabled = false;
    }
    if ((rev & POLLOUT) && s.writeEnabled && !s.writeShut) {
        Record(s, FD_WRITE_BIT, 0);
        s.writeEnabled = false;
    }
    if ((rev & POLLERR) || s.brokenWith != 0) {
        // A reset is reported at once, with any data that is still there.
        int err = SocketError(s.fd);
        int code = err ? WsaErrorFromErrno(err) : s.brokenWith ? s.brokenWith : WSAECONNRESET;
        Record(s, FD_CLOSE_BIT, code);
        s.closeRecorded = true;
        return;
    }
    if (rev & POLLRDHUP)
        s.peerClosed = true;
    // An orderly close only once nothing is left to read, so that the last data is never lost.
    if (s.peerClosed && pending == 0) {
        Record(s, FD_CLOSE_BIT, 0);
        s.closeRecorded = true;
    }
}

void AddWatch(const SocketState& s, std::vector<pollfd>& fds)
{
    if (s.fd < 0 || s.selected == 0 || s.closeRecorded)
        return;
    short events = 0;
    if (s.listening) {
        if (s.acceptEnabled)
            events |= POLLIN;
    } else if (s.connecting) {
        events |= POLLOUT;
    } else if (s.established) {
        if (s.readEnabled || s.readShut)
            events |= POLLIN;
        if (s.writeEnabled && !s.writeShut)
            events |= POLLOUT;
        if (!s.peerClosed) {
            events |= POLLRDHUP;
        } else if (!s.readEnabled) {
            // The peer's FIN is seen and FD_READ taken: POLLIN and POLLRDHUP would be reported over and
            // over until a receive. Room for a blocked send and a reset (POLLERR, always reported) can
            // still change things, unless our side has shut sending too, which makes poll report a
            // hang-up for good.
            events &= ~POLLIN;
            if (s.writeShut)
                return;
            fds.push_back({s.fd, events, 0});
            return;
        }
    }
    if (events != 0)
        fds.push_back({s.fd, events, 0});
}

KernelObject::Acquisition SocketEvent::TryAcquire()
{
    {
        std::lock_guard<std::mutex> hold(LayerLock());
        for (SOCKET id : sockets)
            if (auto state = Find(id))
                UpdateEvents(*state);
    }
    return EventObject::TryAcquire();
}

void SocketEvent::AddWakeDescriptors(std::vector<pollfd>& fds)
{
    EventObject::AddWakeDescriptors(fds);
    std::lock_guard<std::mutex> hold(LayerLock());
    for (SOCKET id : sockets)
        if (auto state = Find(id))
            AddWatch(*state, fds);
}

}  // namespace ws::detail
