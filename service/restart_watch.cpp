#include "restart_watch.h"

#include <algorithm>

#include "winapi/kernel/synchronization.h"

bool RestartWatch::Start(std::int32_t count)
{
    m_slots.assign(static_cast<size_t>(std::max(0, count)), Slot{});
    m_wake = CreateEventA(nullptr, 0, 0, nullptr);
    return m_wake != nullptr;
}

void RestartWatch::End()
{
    CloseHandle(m_wake);
    m_wake = nullptr;
    m_slots.clear();
}

void RestartWatch::Wake()
{
    if (m_wake != nullptr)
        SetEvent(m_wake);
}

void RestartWatch::ReleaseWakes()
{
    if (m_wakes.Release())
        Wake();
}

void RestartWatch::WakeIfOwed()
{
    if (m_wakes.TakeOwed())
        Wake();
}

void RestartWatch::Watch(std::int32_t n, HANDLE process, DWORD pid)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (n < 0 || static_cast<size_t>(n) >= m_slots.size())
            return;
        Slot& slot = m_slots[n];
        slot.process = process;
        slot.pid = pid;
        slot.startedAt = Clock::now();
        slot.pending = false;
    }
    if (m_wakes.Changed())
        Wake();
}

bool RestartWatch::Forget(std::int32_t n)
{
    bool wasPending;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (n < 0 || static_cast<size_t>(n) >= m_slots.size())
            return false;
        wasPending = m_slots[n].pending;
        m_slots[n] = Slot{};
    }
    if (m_wakes.Changed())
        Wake();
    return wasPending;
}

bool RestartWatch::Pending(std::int32_t n)
{
    std::lock_guard<std::mutex> hold(m_lock);
    return n >= 0 && static_cast<size_t>(n) < m_slots.size() && m_slots[n].pending;
}
