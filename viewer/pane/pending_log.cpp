#include "pane/pending_log.h"

void PendingLog::Append(const std::string& entry)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_text += entry;
}

std::string PendingLog::Take()
{
    std::string taken;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        taken.swap(m_text);
    }
    m_room.notify_all();
    return taken;
}

std::size_t PendingLog::Size()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_text.size();
}

void PendingLog::WaitForRoom()
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_room.wait(hold, [this] { return m_released || m_text.size() < m_bound; });
}

void PendingLog::Release()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_released = true;
    }
    m_room.notify_all();
}
