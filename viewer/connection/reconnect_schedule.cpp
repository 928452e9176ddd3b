#include "connection/reconnect_schedule.h"

#include <algorithm>

void ReconnectSchedule::Enable(bool on)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_enabled = on;
    if (!on)
        m_pending = false;
}

bool ReconnectSchedule::Enabled() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_enabled;
}

void ReconnectSchedule::Connecting(const ReconnectTarget& target)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_target || m_target->address != target.address || m_target->port != target.port)
        m_delay = kFirstDelaySeconds;  // another server: its own back-off
    m_target = target;
    m_stopped = false;
    m_pending = false;
}

void ReconnectSchedule::Connected()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_delay = kFirstDelaySeconds;
}

std::optional<int> ReconnectSchedule::Ended(Clock::time_point now)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_enabled || m_stopped || !m_target)
        return std::nullopt;
    const int delay = m_delay;
    m_due = now + std::chrono::seconds(delay);
    m_pending = true;
    m_delay = std::min(m_delay * 2, kLongestDelaySeconds);
    return delay;
}

bool ReconnectSchedule::Stop()
{
    std::lock_guard<std::mutex> hold(m_lock);
    const bool was = m_pending;
    m_pending = false;
    m_stopped = true;
    m_delay = kFirstDelaySeconds;
    return was;
}

std::optional<ReconnectTarget> ReconnectSchedule::TakeDue(Clock::time_point now)
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_pending || now < m_due)
        return std::nullopt;
    m_pending = false;
    return m_target;
}

bool ReconnectSchedule::Pending() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_pending;
}

std::optional<ReconnectTarget> ReconnectSchedule::Target() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_target;
}
