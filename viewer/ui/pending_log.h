#pragma once
// Log text appended from any thread and not yet shown; the pane takes it all at once on a tick.
#include <mutex>
#include <string>

class PendingLog {
public:
    void Append(const std::string& entry)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_text += entry;
    }
    // Everything appended since the last call; the lock is held only for the swap.
    std::string Take()
    {
        std::string taken;
        std::lock_guard<std::mutex> hold(m_lock);
        taken.swap(m_text);
        return taken;
    }

private:
    std::mutex m_lock;
    std::string m_text;
};
