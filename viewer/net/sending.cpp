// Sending: at once where the network takes it, else one queued rest per connection.
#include <cstring>
#include <new>

#include "net/socket_engine.h"

DWORD CSocketEngine::SendTo(ws::SOCKET socket, const void* data, std::uint32_t length)
{
    EngineLock lock;
    if (DWORD rc = lock.AcquireWithWake(m_sync))
        return rc;
    if (!(m_table.state & ENGINE_CONNECTED))
        return WSAENOTCONN;
    const int found = m_table.Find(socket);
    if (found < 0)
        return WSA_INVALID_PARAMETER;
    const auto index = static_cast<std::uint32_t>(found);
    SocketRecord& r = m_table.records[index];
    if (r.shuttingDown || r.closed)
        return WSAESHUTDOWN;
    r.lastActivity = GetMilliseconds();
    if (DWORD rc = CheckIdleTime())
        return rc;
    if (r.pendingData)
        return WSA_IO_PENDING;  // the new data is neither sent nor kept

    const char* bytes = static_cast<const char*>(data);
    std::uint32_t offset = 0;
    DWORD rc = SendBuffer(socket, bytes, offset, length);
    if (rc == static_cast<DWORD>(WSAEWOULDBLOCK)) {
        const std::uint32_t rest = length - offset;
        r.pendingData.reset(new (std::nothrow) char[rest]);
        if (!r.pendingData) {
            // The rest cannot be kept, and later data must not overtake it: the connection ends.
            m_table.Remove(index);
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        std::memcpy(r.pendingData.get(), bytes + offset, rest);
        r.pendingLength = rest;
        r.pendingOffset = 0;
        return rc;
    }
    if (rc != 0 && rc != static_cast<DWORD>(WSA_IO_PENDING))
        m_table.Remove(index);
    return rc;
}

DWORD CSocketEngine::SendPending(std::uint32_t index, std::uint32_t* bytesSent)
{
    SocketRecord& r = m_table.records[index];
    if (r.pendingData) {
        const std::uint32_t before = r.pendingOffset;
        DWORD rc = SendBuffer(r.sock, r.pendingData.get(), r.pendingOffset, r.pendingLength);
        *bytesSent = r.pendingOffset - before;
        if (r.pendingOffset >= r.pendingLength) {
            r.pendingData.reset();
            r.pendingLength = 0;
            r.pendingOffset = 0;
        }
        if (rc != 0 && rc != static_cast<DWORD>(WSAEWOULDBLOCK))
            return rc;
    }
    r.lastActivity = GetMilliseconds();
    return 0;
}

DWORD CSocketEngine::SendBuffer(ws::SOCKET socket, const char* buffer, std::uint32_t& offset, std::uint32_t length)
{
    while (offset < length) {
        ws::WSABUF part{length - offset, const_cast<char*>(buffer + offset)};
        DWORD sent = 0;
        if (ws::WSASend(socket, &part, 1, &sent, 0, nullptr, nullptr) != 0)
            return static_cast<DWORD>(ws::WSAGetLastError());
        offset += sent;
    }
    return 0;
}
