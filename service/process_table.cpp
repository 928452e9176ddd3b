#include "process_table.h"

#include <new>

bool ProcessTable::Create(std::int32_t count)
{
    Release();
    if (count <= 0)
        return true;
    m_slots.reset(new (std::nothrow) PROCESS_INFORMATION[static_cast<size_t>(count)]());
    if (!m_slots)
        return false;
    m_count = count;
    return true;
}

void ProcessTable::Release()
{
    m_slots.reset();
    m_count = 0;
}
