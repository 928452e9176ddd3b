#pragma once
// The viewer's TCP engine: either a server (a listening socket and the connections it accepted) or a
// client (one connection), driven by the worker thread's event processing. Every operation returns 0
// or a Winsock or system error code.
#include <atomic>
#include <cstdint>
#include <memory>

#include "net/socket_address_list.h"
#include "net/socket_table.h"
#include "net/sync_objects.h"

// The engine's own event bit: the close of a connection that the idle check shut down.
constexpr std::uint32_t FD_TIMEOUT = 0x100000;

class CSocketEngine {
public:
    CSocketEngine() = default;
    ~CSocketEngine();
    CSocketEngine(const CSocketEngine&) = delete;
    CSocketEngine& operator=(const CSocketEngine&) = delete;

    DWORD Startup();
    // address: IPv4 in network byte order (0 for all local addresses); port in host order.
    DWORD Listen(std::uint32_t address, std::uint16_t port, DWORD waitTimeoutMs, DWORD idleSeconds);
    DWORD Connect(std::uint32_t address, std::uint16_t port, DWORD waitTimeoutMs, DWORD idleSeconds);
    DWORD CloseAll();
    // Closes one connection (its received data stays readable until the worker's next pass); 87 when
    // the socket is not in the table.
    DWORD CloseSocket(ws::SOCKET socket);

    // Read without the lock from any thread: the value may be out of date at once.
    std::uint32_t GetState() const { return m_table.state; }
    std::uint32_t GetSocketCount() const { return m_table.count; }

    DWORD GetConnectedSockets(SocketAddressList& list);
    DWORD GetLocalIPs(SocketAddressList& list);

    // Worker thread only. Waits for the next network event of any socket, the wake timer or the wait
    // time-out, serves one socket, runs the idle check, and reports through the six outputs (all 0
    // unless set): the served socket's events (with FD_TIMEOUT on the close of an idle-shut
    // connection), its peer address and handle, its receive memory when data came in this call, and
    // the bytes received and the queued bytes sent in this call. Returns 0, ERROR_TIMEOUT (1460) when
    // the wait timed out, WSAENOTCONN when the table is empty, or the error of the event or call.
    // The receive memory stays valid until the next call, even if another thread closes its socket.
    DWORD ProcessEvents(std::uint32_t* events, std::uint32_t* peerAddress, ws::SOCKET* socket,
                        RecvMemory** recvMemory, std::uint32_t* bytesReceived, std::uint32_t* bytesSent);
    // Sends to one established connection without blocking; what the network does not take is kept
    // (one rest per connection) and sent on its next FD_WRITE. 0 all sent, WSAEWOULDBLOCK rest queued,
    // WSA_IO_PENDING an earlier rest is still queued (nothing sent), WSAENOTCONN nothing established,
    // WSA_INVALID_PARAMETER unknown socket, WSAESHUTDOWN closing; another send error closes the connection.
    DWORD SendTo(ws::SOCKET socket, const void* data, std::uint32_t length);

    // The engine's clock: the tick counter extended past its wrap; safe from any thread.
    std::uint64_t GetMilliseconds();

private:
    DWORD CreateSocket();  // with the table empty; the socket becomes record 0
    DWORD BeginPhase(EngineLock& lock);  // takes the lock, then CreateSocket

    // With the lock held:
    DWORD ServeSocket(std::uint32_t index, std::uint32_t* events, std::uint32_t* peerAddress, ws::SOCKET* socket,
                      RecvMemory** recvMemory, std::uint32_t* bytesReceived, std::uint32_t* bytesSent);
    DWORD AcceptConnection(std::uint32_t& index);
    DWORD Receive(std::uint32_t index, RecvMemory** recvMemory, std::uint32_t* bytesReceived);
    DWORD SendPending(std::uint32_t index, std::uint32_t* bytesSent);
    DWORD CheckIdleTime();

    static DWORD WaitForEvents(DWORD count, std::uint32_t& cursor, const HANDLE* handles, DWORD timeoutMs);
    static int AcceptCondition(ws::WSABUF* callerId, ws::WSABUF* callerData, LPQOS sqos, LPQOS gqos,
                               ws::WSABUF* calleeId, ws::WSABUF* calleeData, GROUP* group, DWORD_PTR engine);
    static DWORD SendBuffer(ws::SOCKET socket, const char* buffer, std::uint32_t& offset, std::uint32_t length);

    bool m_initialised = false;
    std::uint32_t m_waitCursor = 0;
    SocketTable m_table;
    SyncObjects m_sync;
    std::uint64_t m_idleTimeout = 0;
    DWORD m_waitTimeout = INFINITE;
    // lastTick in the low half, wrapCount in the high half: one word, so that the clock is one atomic step.
    std::atomic<std::uint64_t> m_clock{0};
};
