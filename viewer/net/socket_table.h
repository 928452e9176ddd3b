#pragma once
// The engine's sockets: up to 63 records, and the 64 handles of the worker's wait (slot 0 the wake
// timer, slot 1 + i record i's event object), always in the order the wait takes them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "net/recv_memory.h"
#include "winapi/winsock/winsock.h"

constexpr std::uint32_t ENGINE_CONNECTED = 1;
constexpr std::uint32_t ENGINE_SERVER = 2;
constexpr std::uint32_t ENGINE_CLIENT = 4;

struct SocketRecord {
    ws::SOCKET sock = 0;
    std::uint32_t peerAddress = 0;  // 0 marks the listening socket
    std::unique_ptr<char[]> pendingData;
    std::uint32_t pendingLength = 0;
    std::uint32_t pendingOffset = 0;
    std::uint64_t lastActivity = 0;
    bool closed = false;
    bool timedOut = false;
    bool shuttingDown = false;
    std::unique_ptr<RecvMemory> recvMemory;
};

// A 32-bit field written only by the engine lock's holder and read anywhere without the lock: a
// reader may see a value that is out of date at once, never a torn or undefined one.
class LockWrittenU32 {
public:
    LockWrittenU32(std::uint32_t v = 0) : m_v(v) {}
    operator std::uint32_t() const { return m_v.load(std::memory_order_relaxed); }
    LockWrittenU32& operator=(std::uint32_t v)
    {
        m_v.store(v, std::memory_order_relaxed);
        return *this;
    }
    // Only the lock holder writes, so a load and a store are enough.
    LockWrittenU32& operator++() { return *this = *this + 1; }
    LockWrittenU32& operator--() { return *this = *this - 1; }

private:
    std::atomic<std::uint32_t> m_v;
};

struct SocketTable {
    static constexpr std::uint32_t kMaxSockets = 63;

    LockWrittenU32 count;
    LockWrittenU32 state;
    HANDLE handles[kMaxSockets + 1] = {};
    SocketRecord records[kMaxSockets];

    // The new record (all zero but its socket), or null when the table is full.
    SocketRecord* Add(ws::SOCKET sock, ws::WSAEVENT event);
    // Shuts down and closes record index's socket and event; the last record takes its place.
    bool Remove(std::uint32_t index);
    void RemoveAll();
    void RemoveClosed();
    int Find(ws::SOCKET sock) const;

    // A removed connection's received data stays readable until the worker's next pass over the
    // table, which frees it here.
    void FreeRetired() { m_retired.clear(); }

private:
    std::vector<std::unique_ptr<RecvMemory>> m_retired;
};
