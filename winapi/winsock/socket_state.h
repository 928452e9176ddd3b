#pragma once
// The layer's record of each socket and each Winsock event object, and the rules by which network
// events are recorded. Everything here is guarded by LayerLock().
#include <memory>
#include <mutex>
#include <vector>

#include "winapi/kernel/event_object.h"
#include "winapi/winsock/winsock.h"

namespace ws::detail {

class SocketEvent;

struct SocketState {
    int fd = -1;
    bool listening = false;
    bool connecting = false;   // a non-blocking connect whose result is not recorded yet
    bool established = false;  // connected or accepted
    bool readShut = false;     // local shutdown of receiving: arriving data is discarded
    bool writeShut = false;
    bool peerClosed = false;   // the peer's FIN was seen
    bool closeRecorded = false;
    bool nonBlocking = false;  // after any WSAEventSelect, as on Windows
    // The Winsock code of a broken connection that a receive or send met first: the failed call took
    // the socket's pending error, and FD_CLOSE must still carry it.
    int brokenWith = 0;

    long selected = 0;
    SocketEvent* event = nullptr;
    long recorded = 0;
    int errors[FD_MAX_EVENTS] = {};

    // Re-enabling: each event is recorded once, then again only after the call that re-enables it.
    bool readEnabled = true;    // by every receive
    bool acceptEnabled = true;  // by every accept
    bool writeEnabled = false;  // on establishing, and after a send failed with WSAEWOULDBLOCK
};

// A Winsock event object: a manual-reset event that is set while a socket selected on it has events
// recorded. Checking it brings its sockets' events up to date first.
class SocketEvent : public EventObject {
public:
    SocketEvent() : EventObject(true, false) {}
    ~SocketEvent() override;  // takes LayerLock: the last reference is never dropped with it held
    Acquisition TryAcquire() override;
    void AddWakeDescriptors(std::vector<pollfd>& fds) override;
    std::vector<SOCKET> sockets;
};

std::mutex& LayerLock();
SOCKET Register(int fd);
SOCKET RegisterLocked(int fd);                 // with LayerLock held
std::shared_ptr<SocketState> Find(SOCKET s);  // with LayerLock held
void Unregister(SOCKET s);                     // with LayerLock held

// Records what the socket's current state calls for, by the re-enabling rules (LayerLock held).
void UpdateEvents(SocketState& s);
// What a blocking wait must watch for the socket (LayerLock held); nothing once it can no longer change.
void AddWatch(const SocketState& s, std::vector<pollfd>& fds);
void Record(SocketState& s, int bit, int error);

}  // namespace ws::detail
