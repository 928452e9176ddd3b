#pragma once
// Log text appended from any thread and not yet shown; the window takes it all at once on a tick. The
// text has a bound: the network worker waits for room before it takes more data from the network, so a
// server that sends faster than the window shows is slowed by TCP instead of filling memory.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

class PendingLog {
public:
    static constexpr std::size_t kBound = 4u << 20;

    explicit PendingLog(std::size_t bound = kBound);

    // Never waits for room: a line the UI thread logs, or the last entries of one receive, may pass the
    // bound by what they hold.
    void Append(const std::string& entry);
    // Everything appended since the last call, swapped into `into` (the lock is held only for the swap);
    // wakes a waiting worker. The two strings trade places, so each keeps its memory for the next round
    // instead of new memory being written for every tick.
    void Take(std::string& into);
    std::size_t Size();
    bool Full();

    // Returns once the text is below its bound, or at once after Release.
    void WaitForRoom();
    // The window is closing: no wait for room blocks from now on.
    void Release();

private:
    std::mutex m_lock;
    std::condition_variable m_room;
    std::string m_text;
    std::size_t m_bound;
    bool m_released = false;
};
