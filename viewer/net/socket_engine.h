#pragma once
// The viewer's TCP engine: either a server (a listening socket and the connections it accepted) or a
// client (one connection), driven by the worker thread's event processing. Every operation returns 0
// or a Winsock or system error code.
#include <cstdint>
#include <memory>

#include "socket_address_list.h"
#include "socket_table.h"
#include "sync_objects.h"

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

    std::uint32_t GetState() const { return m_table.state; }
    std::uint32_t GetSocketCount() const { return m_table.count; }

    DWORD GetConnectedSockets(SocketAddressList& list);
    DWORD GetLocalIPs(SocketAddressList& list);

    // The engine's clock: the tick counter extended past its wrap.
    std::uint64_t GetMilliseconds();

private:
    DWORD CreateSocket();  // with the table empty; the socket becomes record 0
    DWORD BeginPhase(EngineLock& lock);  // takes the lock, then CreateSocket

    bool m_initialised = false;
    std::uint32_t m_waitCursor = 0;
    SocketTable m_table;
    SyncObjects m_sync;
    std::unique_ptr<char[]> m_recvBuffer;
    std::uint64_t m_idleTimeout = 0;
    DWORD m_waitTimeout = INFINITE;
    std::uint32_t m_lastTick = 0;
    std::uint32_t m_wrapCount = 0;
};
