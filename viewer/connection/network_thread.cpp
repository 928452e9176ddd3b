#include "connection/network_thread.h"

#include <system_error>

bool NetworkThread::Start(std::function<void()> body)
{
    if (m_running.load())
        return false;
    Join();
    m_running = true;
    try {
        m_thread = std::thread([this, body = std::move(body)] {
            body();
            m_running = false;
        });
    } catch (const std::system_error&) {
        m_running = false;
        return false;
    }
    return true;
}

void NetworkThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}
