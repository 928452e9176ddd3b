// The worker's pass: wait for one socket's events and serve them.
#include <new>

#include "net/socket_engine.h"

namespace {
// One receive's length, and the memory a connection starts with, so that its first receive needs no
// growth.
constexpr std::uint32_t kRecvBufferSize = 65536;

DWORD LastWsaError() { return static_cast<DWORD>(ws::WSAGetLastError()); }
}  // namespace

DWORD CSocketEngine::ProcessEvents(std::uint32_t* events, std::uint32_t* peerAddress, ws::SOCKET* socket,
                                   RecvMemory** recvMemory, std::uint32_t* bytesReceived, std::uint32_t* bytesSent)
{
    *events = 0;
    *peerAddress = 0;
    *socket = 0;
    *recvMemory = nullptr;
    *bytesReceived = 0;
    *bytesSent = 0;

    EngineLock lock;
    if (DWORD rc = lock.AcquireForEvents(m_sync))
        return rc;
    // What the previous call handed out is no longer in use: closed connections and memory of removed
    // records go now.
    m_table.RemoveClosed();
    m_table.FreeRetired();
    if (m_table.count == 0)
        return WSAENOTCONN;

    m_table.handles[0] = m_sync.wakeTimer;
    const DWORD slot = WaitForEvents(m_table.count + 1, m_waitCursor, m_table.handles, m_waitTimeout);
    if (slot == WSA_WAIT_FAILED)
        return LastWsaError();
    DWORD result = 0;
    if (slot == WSA_WAIT_TIMEOUT)
        result = ERROR_TIMEOUT;
    else if (slot > 0)
        result = ServeSocket(slot - 1, events, peerAddress, socket, recvMemory, bytesReceived, bytesSent);
    if (DWORD rc = CheckIdleTime())
        return rc;
    return result;
}

DWORD CSocketEngine::ServeSocket(std::uint32_t index, std::uint32_t* events, std::uint32_t* peerAddress,
                                 ws::SOCKET* socket, RecvMemory** recvMemory, std::uint32_t* bytesReceived,
                                 std::uint32_t* bytesSent)
{
    ws::WSANETWORKEVENTS ne{};
    if (ws::WSAEnumNetworkEvents(m_table.records[index].sock, m_table.handles[1 + index], &ne) != 0) {
        DWORD rc = LastWsaError();
        m_table.Remove(index);
        return rc;
    }
    std::uint32_t mask = static_cast<std::uint32_t>(ne.lNetworkEvents);
    if (m_table.records[index].shuttingDown)
        mask &= FD_CLOSE;
    if (m_table.records[index].timedOut && (mask & FD_CLOSE))
        mask |= FD_TIMEOUT;
    *events = mask;
    // The bits are handled in this order; an error in one ends the handling.
    auto errorOf = [&](int bit) { return static_cast<DWORD>(ne.iErrorCode[bit]); };

    if (mask & FD_ACCEPT) {
        if (DWORD rc = errorOf(FD_ACCEPT_BIT))
            return rc;
        if (DWORD rc = AcceptConnection(index))
            return rc;
    }
    SocketRecord& r = m_table.records[index];
    *socket = r.sock;
    *peerAddress = r.peerAddress;

    if (mask & FD_CONNECT) {
        if (DWORD rc = errorOf(FD_CONNECT_BIT)) {
            m_table.Remove(index);
            return rc;
        }
        r.lastActivity = GetMilliseconds();
        if (m_table.state & ENGINE_CLIENT)
            m_table.state = ENGINE_CLIENT | ENGINE_CONNECTED;
    }
    if (mask & FD_READ) {
        DWORD rc = errorOf(FD_READ_BIT);
        if (rc == 0)
            rc = Receive(index, recvMemory, bytesReceived);
        if (rc) {
            m_table.Remove(index);
            return rc;
        }
    }
    if (mask & FD_WRITE) {
        DWORD rc = errorOf(FD_WRITE_BIT);
        if (rc == 0)
            rc = SendPending(index, bytesSent);
        if (rc) {
            m_table.Remove(index);
            return rc;
        }
    }
    if (mask & FD_CLOSE) {
        r.closed = true;  // removed by the next call, so that what this call hands out stays valid
        return errorOf(FD_CLOSE_BIT);
    }
    return 0;
}

DWORD CSocketEngine::AcceptConnection(std::uint32_t& index)
{
    sockaddr_in peer{};
    int length = sizeof peer;
    ws::SOCKET s = ws::WSAAccept(m_table.records[index].sock, reinterpret_cast<sockaddr*>(&peer), &length,
                                 &AcceptCondition, reinterpret_cast<std::uintptr_t>(this));
    if (s == INVALID_SOCKET)
        return LastWsaError();
    ws::WSAEVENT event = ws::WSACreateEvent();
    if (event == nullptr) {
        DWORD rc = LastWsaError();
        ws::closesocket(s);
        return rc;
    }
    if (ws::WSAEventSelect(s, event, FD_ALL_EVENTS) != 0) {
        DWORD rc = LastWsaError();
        ws::closesocket(s);
        ws::WSACloseEvent(event);
        return rc;
    }
    SocketRecord* r = m_table.Add(s, event);  // the accept condition kept a slot free
    r->peerAddress = peer.sin_addr.s_addr;
    r->lastActivity = GetMilliseconds();
    if (m_table.state & ENGINE_SERVER)
        m_table.state = ENGINE_SERVER | ENGINE_CONNECTED;
    index = m_table.count - 1;
    return 0;
}

DWORD CSocketEngine::Receive(std::uint32_t index, RecvMemory** recvMemory, std::uint32_t* bytesReceived)
{
    SocketRecord& r = m_table.records[index];
    if (!r.recvMemory) {
        r.recvMemory.reset(new (std::nothrow) RecvMemory());
        if (!r.recvMemory || !r.recvMemory->Init(kRecvBufferSize)) {
            r.recvMemory.reset();
            return ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    // Straight into the connection's memory: no copy. Memory that cannot be had ends the connection
    // with the error before anything is taken from the socket, so nothing received is lost unseen.
    std::uint8_t* space = r.recvMemory->GetAppendSpace(kRecvBufferSize);
    if (space == nullptr)
        return ERROR_NOT_ENOUGH_MEMORY;
    ws::WSABUF buffer{kRecvBufferSize, reinterpret_cast<char*>(space)};
    DWORD received = 0, flags = 0;
    if (ws::WSARecv(r.sock, &buffer, 1, &received, &flags, nullptr, nullptr) != 0) {
        DWORD rc = LastWsaError();
        if (rc != static_cast<DWORD>(WSAEWOULDBLOCK))
            return rc;
        received = 0;  // nothing to read after all: not an error
    }
    r.recvMemory->Extend(received);
    *bytesReceived = received;
    r.lastActivity = GetMilliseconds();
    *recvMemory = r.recvMemory.get();
    return 0;
}

DWORD CSocketEngine::WaitForEvents(DWORD count, std::uint32_t& cursor, const HANDLE* handles, DWORD timeoutMs)
{
    // A zero time-out poll of every slot, starting after the one served last, so that a busy socket
    // cannot starve the others; the blocking wait alone would always favour the lowest slot.
    for (DWORD i = 0; i < count; ++i) {
        if (++cursor >= count)
            cursor = 0;
        if (WaitForSingleObject(handles[cursor], 0) == WAIT_OBJECT_0)
            return cursor;
    }
    const DWORD rc = ws::WSAWaitForMultipleEvents(count, handles, 0, timeoutMs, 0);
    if (rc != WSA_WAIT_FAILED && rc != WSA_WAIT_TIMEOUT)
        cursor = rc;
    return rc;
}

int CSocketEngine::AcceptCondition(ws::WSABUF*, ws::WSABUF*, LPQOS, LPQOS, ws::WSABUF*, ws::WSABUF*, GROUP*,
                                   DWORD_PTR engine)
{
    const auto* self = reinterpret_cast<const CSocketEngine*>(engine);
    return self->m_table.count >= SocketTable::kMaxSockets ? CF_REJECT : CF_ACCEPT;
}
