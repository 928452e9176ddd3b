// Shutting down connections that have been quiet for longer than the idle time-out.
#include "net/socket_engine.h"
#include "winapi/kernel/synchronization.h"

DWORD CSocketEngine::CheckIdleTime()
{
    if (m_idleTimeout == 0)
        return 0;
    const std::uint64_t now = GetMilliseconds();
    std::uint64_t earliest = now + 1;
    for (std::uint32_t i = 0; i < m_table.count; ++i) {
        SocketRecord& r = m_table.records[i];
        if (r.peerAddress == 0 || r.shuttingDown)
            continue;  // the listening socket is never supervised
        // Up to 100 ms early, so that a pass that comes just before the deadline need not wait again.
        if (now - r.lastActivity + 100 >= m_idleTimeout) {
            r.timedOut = true;
            r.shuttingDown = true;
            ws::shutdown(r.sock, SD_BOTH);
        } else if (r.lastActivity < earliest) {
            earliest = r.lastActivity;
        }
    }
    if (earliest > now)
        return 0;  // nothing under supervision: the timer is left as it is
    const std::uint64_t deadline = earliest + m_idleTimeout;
    const DWORD remaining = static_cast<DWORD>(deadline > now ? deadline - now : 0);
    if (remaining > m_waitTimeout)
        return 0;  // the wait's own time-out comes first, and the check runs again after it
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(remaining) * 10000;
    if (!SetWaitableTimer(m_sync.wakeTimer, &due, 0, nullptr, nullptr, 0))
        return GetLastError();
    return 0;
}
