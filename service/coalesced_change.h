#pragma once
// Many changes, one action: while a batch of starts holds it, a change only notes that the action is
// owed, and the action is taken once when the last holder lets go, or at most every interval meanwhile,
// so that a long batch is not seen stale for long.
#include <chrono>
#include <mutex>

class CoalescedChange {
public:
    using Clock = std::chrono::steady_clock;
    explicit CoalescedChange(Clock::duration interval) : m_interval(interval) {}

    // For a change: true when the action is to be taken now.
    bool Changed()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        const Clock::time_point now = Clock::now();
        if (m_holders > 0 && now - m_lastAction < m_interval) {
            m_owed = true;
            return false;
        }
        m_owed = false;
        m_lastAction = now;
        return true;
    }
    void Hold()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_holders++ == 0)
            m_lastAction = Clock::now();
    }
    // True when the action is owed and nobody holds it any longer.
    bool Release()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return --m_holders == 0 && TakeOwedLocked();
    }
    // True when the action is owed, whoever holds it: before a pause, what was done is shown.
    bool TakeOwed()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return TakeOwedLocked();
    }

private:
    bool TakeOwedLocked()
    {
        const bool owed = m_owed;
        m_owed = false;
        if (owed)
            m_lastAction = Clock::now();
        return owed;
    }

    std::mutex m_lock;
    const Clock::duration m_interval;
    int m_holders = 0;
    bool m_owed = false;
    Clock::time_point m_lastAction{};
};
