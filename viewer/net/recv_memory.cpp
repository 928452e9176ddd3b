#include "net/recv_memory.h"

#include <algorithm>
#include <cstring>
#include <new>

bool RecvMemory::Init(std::uint32_t capacity)
{
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[capacity == 0 ? 1 : capacity]);
    if (!block)
        return false;
    m_data = std::move(block);
    m_capacity = capacity;
    m_size = 0;
    return true;
}

bool RecvMemory::Grow(std::uint64_t needed)
{
    if (needed > UINT32_MAX)
        return false;
    if (needed <= m_capacity)
        return true;
    std::uint64_t grown = std::max<std::uint64_t>(static_cast<std::uint64_t>(m_capacity) * 2, needed);
    std::uint32_t capacity = static_cast<std::uint32_t>(std::min<std::uint64_t>(grown, UINT32_MAX));
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[capacity]);
    if (!block)
        return false;
    if (m_size > 0)
        std::memcpy(block.get(), m_data.get(), m_size);
    m_data = std::move(block);
    m_capacity = capacity;
    return true;
}

bool RecvMemory::Append(const void* source, std::uint32_t length)
{
    if (length == 0)
        return true;
    std::uint8_t* space = GetAppendSpace(length);
    if (space == nullptr)
        return false;
    std::memcpy(space, source, length);
    m_size += length;
    return true;
}

std::uint8_t* RecvMemory::GetAppendSpace(std::uint32_t length)
{
    if (!Grow(static_cast<std::uint64_t>(m_size) + length) || !m_data)
        return nullptr;
    return m_data.get() + m_size;
}

void RecvMemory::Extend(std::uint32_t length) { m_size += std::min(length, m_capacity - m_size); }

void RecvMemory::RemoveFront(std::uint32_t count)
{
    if (count > m_size)
        count = m_size;
    if (count == 0)
        return;
    std::memmove(m_data.get(), m_data.get() + count, m_size - count);
    m_size -= count;
}
