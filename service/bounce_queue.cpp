#include "bounce_queue.h"

#include "host.h"
#include "supervisor.h"

DWORD BounceQueue::Start() { return m_worker.Start(&BounceQueue::Work, this); }

void BounceQueue::Bounce(std::int32_t n)
{
    if (m_host.table.Has(n))
        BounceProcessSlot(m_host, n);
    else if (n == kAll)
        BounceAllProcesses(m_host);
}

void BounceQueue::Add(std::int32_t n)
{
    if (!m_worker.Running()) {
        Bounce(n);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_finish)
            return;
        m_waiting.push_back(n);
    }
    m_changed.notify_one();
}

void BounceQueue::Finish()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_finish = true;
        m_waiting.clear();
    }
    m_changed.notify_one();
}

void BounceQueue::Join() { m_worker.Join(); }

void BounceQueue::Work(void* raw)
{
    auto* self = static_cast<BounceQueue*>(raw);
    for (;;) {
        std::int32_t n;
        {
            std::unique_lock<std::mutex> hold(self->m_lock);
            self->m_changed.wait(hold, [self] { return self->m_finish || !self->m_waiting.empty(); });
            if (self->m_finish)
                return;
            n = self->m_waiting.front();
            self->m_waiting.pop_front();
        }
        self->Bounce(n);
    }
}
