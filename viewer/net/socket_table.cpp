#include "net/socket_table.h"

SocketRecord* SocketTable::Add(ws::SOCKET sock, ws::WSAEVENT event)
{
    if (count >= kMaxSockets)
        return nullptr;
    records[count] = SocketRecord{};
    records[count].sock = sock;
    handles[1 + count] = event;
    SocketRecord* added = &records[count];
    ++count;
    return added;
}

bool SocketTable::Remove(std::uint32_t index)
{
    if (index >= count)
        return false;
    SocketRecord& r = records[index];
    ws::shutdown(r.sock, SD_BOTH);
    ws::closesocket(r.sock);
    ws::WSACloseEvent(handles[1 + index]);
    r.pendingData.reset();
    if (r.recvMemory)
        m_retired.push_back(std::move(r.recvMemory));
    --count;
    if (index != count) {
        records[index] = std::move(records[count]);
        handles[1 + index] = handles[1 + count];
    }
    records[count] = SocketRecord{};
    handles[1 + count] = nullptr;
    if (count == 0)
        state = 0;
    else if (count == 1 && (state & ENGINE_SERVER))
        state = ENGINE_SERVER;
    return true;
}

void SocketTable::RemoveAll()
{
    while (count > 0)
        Remove(count - 1);
}

void SocketTable::RemoveClosed()
{
    for (std::uint32_t i = count; i-- > 0;)
        if (records[i].closed)
            Remove(i);
}

int SocketTable::Find(ws::SOCKET sock) const
{
    for (std::uint32_t i = 0; i < count; ++i)
        if (records[i].sock == sock)
            return static_cast<int>(i);
    return -1;
}
