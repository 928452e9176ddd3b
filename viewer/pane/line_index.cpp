#include "pane/line_index.h"

#include <algorithm>
#include <cstring>

void LineIndex::Clear()
{
    m_chunks.clear();
    m_count = 0;
    m_longest = 0;
    Push(0);
}

void LineIndex::Push(std::uint64_t start)
{
    if (m_count % kChunk == 0)
        m_chunks.emplace_back(new std::uint64_t[kChunk]);
    m_chunks.back()[m_count % kChunk] = start;
    ++m_count;
}

void LineIndex::Scan(const char* bytes, std::size_t length, std::uint64_t at)
{
    const char* p = bytes;
    const char* end = bytes + length;
    while (p < end) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (lf == nullptr)
            break;
        const std::uint64_t next = at + static_cast<std::uint64_t>(lf - bytes) + 1;
        m_longest = std::max(m_longest, next - Start(m_count - 1));
        Push(next);
        p = lf + 1;
    }
    m_longest = std::max(m_longest, at + length - Start(m_count - 1));
}

std::size_t LineIndex::LineOf(std::uint64_t position) const
{
    std::size_t low = 0, high = m_count;  // the answer is in [low, high)
    while (high - low > 1) {
        const std::size_t mid = low + (high - low) / 2;
        if (Start(mid) <= position)
            low = mid;
        else
            high = mid;
    }
    return low;
}
