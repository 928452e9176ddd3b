// Find over the store's blocks: each block is searched in place; a match that crosses from one block
// into the next is looked for in a copy of the few bytes around their boundary.
#include <cstring>
#include <string_view>

#include "pane/pane_store.h"

namespace {
std::uint64_t FindIn(std::string_view haystack, std::string_view needle)
{
#ifdef __GLIBC__
    // The C library's search is the fastest there is for a log's repetitive bytes.
    const void* at = memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
    return at == nullptr ? PaneStore::npos : static_cast<std::uint64_t>(static_cast<const char*>(at) - haystack.data());
#else
    const std::size_t at = haystack.find(needle);
    return at == std::string_view::npos ? PaneStore::npos : at;
#endif
}
}  // namespace

std::uint64_t PaneStore::Find(std::string_view search, std::uint64_t start) const
{
    const std::uint64_t m = search.size();
    if (m == 0 || start >= m_size || m > m_size - start)
        return npos;
    for (std::uint64_t from = start; from < m_size;) {
        const std::size_t block = static_cast<std::size_t>(from / m_blockSize);
        const std::uint64_t blockStart = static_cast<std::uint64_t>(block) * m_blockSize;
        const std::uint64_t blockEnd = std::min(blockStart + m_blockSize, m_size);
        const std::string_view inBlock(m_blocks[block].get() + (from - blockStart),
                                       static_cast<std::size_t>(blockEnd - from));
        if (const std::uint64_t at = FindIn(inBlock, search); at != npos)
            return from + at;
        if (blockEnd == m_size)
            return npos;
        // Candidates that start in this block and end in a later one, in order after the block's own.
        const std::uint64_t firstCandidate = std::max(from, blockEnd - std::min(blockEnd, m - 1));
        const std::string around = Bytes(firstCandidate, blockEnd + m - 1);
        if (const std::uint64_t at = FindIn(around, search); at != npos)
            return firstCandidate + at;
        from = blockEnd;
    }
    return npos;
}
