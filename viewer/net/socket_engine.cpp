#include "net/socket_engine.h"

#include <cstring>
#include <new>

#include "winapi/kernel/synchronization.h"

namespace {

sockaddr_in AddressOf(std::uint32_t address, std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = address;
    return a;
}
}  // namespace

CSocketEngine::~CSocketEngine()
{
    if (m_initialised) {
        CloseAll();
        ws::WSACleanup();
    }
    m_sync.Close();
    m_table.RemoveAll();
}

DWORD CSocketEngine::Startup()
{
    if (m_initialised)
        return 0;
    ws::WSADATA data{};
    if (int rc = ws::WSAStartup(0x0002, &data))
        return static_cast<DWORD>(rc);
    m_initialised = true;
    return 0;
}

DWORD CSocketEngine::CreateSocket()
{
    if (DWORD rc = Startup())
        return rc;
    if (m_table.count != 0)
        return WSAEISCONN;
    ws::SOCKET s = ws::socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET)
        return static_cast<DWORD>(ws::WSAGetLastError());
    ws::WSAEVENT event = ws::WSACreateEvent();
    if (event == nullptr) {
        DWORD rc = static_cast<DWORD>(ws::WSAGetLastError());
        ws::closesocket(s);
        return rc;
    }
    if (ws::WSAEventSelect(s, event, FD_ALL_EVENTS) != 0) {
        DWORD rc = static_cast<DWORD>(ws::WSAGetLastError());
        ws::closesocket(s);
        ws::WSACloseEvent(event);
        return rc;
    }
    m_table.Add(s, event);
    return 0;
}

DWORD CSocketEngine::BeginPhase(EngineLock& lock)
{
    // The worker of the phase before may still be finishing its last pass over the table.
    if (DWORD rc = lock.AcquireWithWake(m_sync))
        return rc;
    return CreateSocket();
}

DWORD CSocketEngine::Listen(std::uint32_t address, std::uint16_t port, DWORD waitTimeoutMs, DWORD idleSeconds)
{
    EngineLock lock;
    if (DWORD rc = BeginPhase(lock))
        return rc;
    sockaddr_in a = AddressOf(address, port);
    ws::SOCKET s = m_table.records[0].sock;
    if (ws::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ws::listen(s, 64) != 0) {
        DWORD rc = static_cast<DWORD>(ws::WSAGetLastError());
        m_table.RemoveAll();
        return rc;
    }
    m_table.state = ENGINE_SERVER;
    m_idleTimeout = static_cast<std::uint32_t>(idleSeconds * 1000u);
    m_waitTimeout = waitTimeoutMs;
    return 0;
}

DWORD CSocketEngine::Connect(std::uint32_t address, std::uint16_t port, DWORD waitTimeoutMs, DWORD idleSeconds)
{
    EngineLock lock;
    if (DWORD rc = BeginPhase(lock))
        return rc;
    sockaddr_in a = AddressOf(address, port);
    if (ws::connect(m_table.records[0].sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        DWORD rc = static_cast<DWORD>(ws::WSAGetLastError());
        if (rc != static_cast<DWORD>(WSAEWOULDBLOCK)) {
            m_table.RemoveAll();
            return rc;
        }
    }
    m_waitTimeout = waitTimeoutMs;
    m_table.state = ENGINE_CLIENT;
    m_idleTimeout = static_cast<std::uint32_t>(idleSeconds * 1000u);
    m_table.records[0].lastActivity = GetMilliseconds();
    m_table.records[0].peerAddress = address;
    return 0;
}

DWORD CSocketEngine::CloseAll()
{
    if (m_table.count == 0)
        return WSAENOTCONN;
    EngineLock lock;
    if (DWORD rc = lock.AcquireWithWake(m_sync))
        return rc;
    m_table.RemoveAll();
    return 0;
}

DWORD CSocketEngine::CloseSocket(ws::SOCKET socket)
{
    EngineLock lock;
    if (DWORD rc = lock.AcquireWithWake(m_sync))
        return rc;
    const int index = m_table.Find(socket);
    if (index < 0)
        return WSA_INVALID_PARAMETER;
    m_table.Remove(static_cast<std::uint32_t>(index));
    return 0;
}

DWORD CSocketEngine::GetConnectedSockets(SocketAddressList& list)
{
    list.Clear();
    EngineLock lock;
    if (DWORD rc = lock.AcquireWithWake(m_sync))
        return rc;
    for (std::uint32_t i = 0; i < m_table.count; ++i) {
        const SocketRecord& r = m_table.records[i];
        if (r.peerAddress != 0 && !r.shuttingDown && !r.closed)
            list.Add(static_cast<std::uint32_t>(r.sock), r.peerAddress);
    }
    return 0;
}

DWORD CSocketEngine::GetLocalIPs(SocketAddressList& list)
{
    list.Clear();
    if (DWORD rc = Startup())
        return rc;
    char name[500];
    if (ws::gethostname(name, sizeof name) != 0)
        return static_cast<DWORD>(ws::WSAGetLastError());
    ws::hostent* host = ws::gethostbyname(name);
    if (host == nullptr)
        return static_cast<DWORD>(ws::WSAGetLastError());
    for (char** a = host->h_addr_list; *a != nullptr; ++a) {
        std::uint32_t address = 0;
        std::memcpy(&address, *a, 4);
        list.Add(0, address);
    }
    return list.Count() > 0 ? 0 : WSAENETDOWN;
}

std::uint64_t CSocketEngine::GetMilliseconds()
{
    std::uint64_t seen = m_clock.load();
    for (;;) {
        const std::uint32_t t = GetTickCount();
        std::uint64_t wraps = seen >> 32;
        if (t < static_cast<std::uint32_t>(seen))
            ++wraps;
        const std::uint64_t now = (wraps << 32) | t;
        if (m_clock.compare_exchange_weak(seen, now))
            return now;
    }
}
