#include "pane/line_index.h"

#include <algorithm>
#include <cstring>
#include <limits>

void LineIndex::Clear()
{
    m_chunks.clear();
    m_count = 0;
    m_last = 0;
    m_longest = 0;
    Push(0);
}

void LineIndex::Push(std::uint64_t start)
{
    const std::size_t i = m_count % kChunk;
    if (i == 0) {
        Chunk chunk;
        chunk.base = start;
        chunk.narrow.reset(new std::uint32_t[kChunk]);
        m_chunks.push_back(std::move(chunk));
    }
    Chunk& chunk = m_chunks.back();
    if (!chunk.wide && start - chunk.base > std::numeric_limits<std::uint32_t>::max())
        Widen(chunk, i);
    if (chunk.wide)
        chunk.wide[i] = start;
    else
        chunk.narrow[i] = static_cast<std::uint32_t>(start - chunk.base);
    m_last = start;
    ++m_count;
}

void LineIndex::Widen(Chunk& chunk, std::size_t used)
{
    chunk.wide.reset(new std::uint64_t[kChunk]);
    for (std::size_t i = 0; i < used; ++i)
        chunk.wide[i] = chunk.base + chunk.narrow[i];
    chunk.narrow.reset();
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
        m_longest = std::max(m_longest, next - m_last);
        Push(next);
        p = lf + 1;
    }
    m_longest = std::max(m_longest, at + length - m_last);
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
