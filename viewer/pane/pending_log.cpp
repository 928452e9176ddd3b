#include "pane/pending_log.h"

PendingLog::PendingLog(std::size_t bound) : m_bound(bound)
{
    // Room for the bound and the entries of one receive past it, so that the text never grows by
    // copying (each copy would leave freed memory behind); untouched, the reserve costs nothing.
    m_text.reserve(bound + bound / 2);
}

void PendingLog::Append(const std::string& entry)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_text += entry;
}

void PendingLog::Take(std::string& into)
{
    into.clear();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        into.swap(m_text);
    }
    m_room.notify_all();
}

std::size_t PendingLog::Size()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_text.size();
}

bool PendingLog::Full()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_text.size() >= m_bound;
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
