#include "process_table.h"

#include <new>

bool ProcessTable::Create(std::int32_t count)
{
    Release();
    if (count <= 0)
        return true;
    m_slots.reset(new (std::nothrow) PROCESS_INFORMATION[static_cast<size_t>(count)]());
    m_locks.reset(new (std::nothrow) std::mutex[static_cast<size_t>(count)]);
    m_jobs.reset(new (std::nothrow) HANDLE[static_cast<size_t>(count)]());
    if (!m_slots || !m_locks || !m_jobs) {
        Release();
        return false;
    }
    m_count = count;
    return true;
}

void ProcessTable::Release()
{
    if (m_slots)
        for (std::int32_t n = 0; n < m_count; ++n)
            CloseHandle(m_slots[n].hProcess);
    if (m_jobs)
        for (std::int32_t n = 0; n < m_count; ++n)
            if (m_jobs[n] != nullptr)
                CloseHandle(m_jobs[n]);
    m_jobs.reset();
    m_slots.reset();
    m_locks.reset();
    m_count = 0;
}
