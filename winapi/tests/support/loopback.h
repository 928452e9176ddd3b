#pragma once
// Real TCP peers on 127.0.0.1 for the socket layer's tests: plain POSIX sockets on the far side.
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "winapi/winsock/winsock.h"
#include "winapi/tests/support/peer_sockets.h"

// A POSIX listening socket on an ephemeral loopback port.
class PosixListener {
public:
    PosixListener();
    ~PosixListener();
    std::uint16_t Port() const { return m_port; }
    int Accept();  // blocking; the accepted descriptor
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

sockaddr_in Loopback(std::uint16_t port);
// A port on which nothing listens (bound briefly, then released).
std::uint16_t ClosedPort();
// Whether something accepts connections on the loopback port now (a connection is made and closed).
bool Accepting(std::uint16_t port);
// A POSIX client connected to the loopback port (blocking).
int PosixConnect(std::uint16_t port);
// Closes with a reset instead of an orderly close.
void ResetClose(int fd);
void SendAll(int fd, const std::string& bytes);

// A ws socket selected for all events on its own event object, and helpers to wait for and read
// what it records.
struct SelectedSocket {
    ws::SOCKET s = INVALID_SOCKET;
    ws::WSAEVENT event = nullptr;
    SelectedSocket();
    explicit SelectedSocket(ws::SOCKET accepted);  // already selected through its listener
    ~SelectedSocket();
    // Waits (up to the bound) for the event and returns the enumerated events; 0 on time-out.
    ws::WSANETWORKEVENTS Next(std::chrono::milliseconds bound = std::chrono::seconds(10));
    // True when a zero time-out wait finds the event signalled.
    bool SignalledNow();
};

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
