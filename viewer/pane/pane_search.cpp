// Find over the store's blocks: each block is searched in place; a match that crosses from one block
// into the next is looked for in a copy of the few bytes around their boundary.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "pane/pane_store.h"

namespace {
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

struct FoldedHash {
    std::size_t operator()(char c) const { return std::hash<char>()(Fold(c)); }
};
struct FoldedEqual {
    bool operator()(char a, char b) const { return Fold(a) == Fold(b); }
};

std::uint64_t FindIn(std::string_view haystack, std::string_view needle, bool matchCase)
{
    if (matchCase) {
#ifdef __GLIBC__
        // The C library's search is the fastest there is for a log's repetitive bytes.
        const void* at = memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
        return at == nullptr ? PaneStore::npos : static_cast<std::uint64_t>(static_cast<const char*>(at) - haystack.data());
#else
        const std::size_t at = haystack.find(needle);
        return at == std::string_view::npos ? PaneStore::npos : at;
#endif
    }
    const std::boyer_moore_horspool_searcher search(needle.begin(), needle.end(), FoldedHash(), FoldedEqual());
    const auto at = std::search(haystack.begin(), haystack.end(), search);
    return at == haystack.end() ? PaneStore::npos : static_cast<std::uint64_t>(at - haystack.begin());
}

// The start of the last match in haystack, or npos.
std::uint64_t FindLastIn(std::string_view haystack, std::string_view needle, bool matchCase)
{
    if (needle.size() > haystack.size())
        return PaneStore::npos;
    const auto end = haystack.rend();
    std::string_view::const_reverse_iterator at;
    if (matchCase) {
        const std::boyer_moore_horspool_searcher search(needle.rbegin(), needle.rend());
        at = std::search(haystack.rbegin(), end, search);
    } else {
        const std::boyer_moore_horspool_searcher search(needle.rbegin(), needle.rend(), FoldedHash(), FoldedEqual());
        at = std::search(haystack.rbegin(), end, search);
    }
    if (at == end)
        return PaneStore::npos;
    return static_cast<std::uint64_t>(end - at) - needle.size();  // the match's first byte
}
}  // namespace

std::uint64_t PaneStore::Find(std::string_view search, std::uint64_t start, bool matchCase, std::uint64_t limit) const
{
    const std::uint64_t m = search.size();
    if (m == 0 || start >= m_size || m > m_size - start)
        return npos;
    for (std::uint64_t from = start; from < m_size && from < limit;) {
        const std::size_t block = static_cast<std::size_t>(from / m_blockSize);
        const std::uint64_t blockStart = static_cast<std::uint64_t>(block) * m_blockSize;
        const std::uint64_t blockEnd = std::min(blockStart + m_blockSize, m_size);
        const std::string_view inBlock(m_blocks[block].get() + (from - blockStart),
                                       static_cast<std::size_t>(blockEnd - from));
        if (const std::uint64_t at = FindIn(inBlock, search, matchCase); at != npos)
            return from + at < limit ? from + at : npos;
        if (blockEnd == m_size)
            return npos;
        // Candidates that start in this block and end in a later one, in order after the block's own.
        const std::uint64_t firstCandidate = std::max(from, blockEnd - std::min(blockEnd, m - 1));
        const std::string around = Bytes(firstCandidate, blockEnd + m - 1);
        if (const std::uint64_t at = FindIn(around, search, matchCase); at != npos)
            return firstCandidate + at < limit ? firstCandidate + at : npos;
        from = blockEnd;
    }
    return npos;
}

std::uint64_t PaneStore::FindBefore(std::string_view search, std::uint64_t before, bool matchCase) const
{
    const std::uint64_t m = search.size();
    if (m == 0 || m > m_size || before == 0)
        return npos;
    // The last start worth trying: before - 1, and no later than where a match still fits.
    const std::uint64_t lastStart = std::min(before - 1, m_size - m);
    for (std::size_t block = static_cast<std::size_t>(lastStart / m_blockSize);; --block) {
        const std::uint64_t blockStart = static_cast<std::uint64_t>(block) * m_blockSize;
        const std::uint64_t blockEnd = std::min(blockStart + m_blockSize, m_size);
        // Candidates that start in this block and end in the next come after the block's own.
        if (blockEnd < m_size && m > 1) {
            const std::uint64_t first = std::max(blockStart, blockEnd - std::min(blockEnd, m - 1));
            if (first <= lastStart) {
                const std::string around = Bytes(first, std::min(lastStart + m, blockEnd + m - 1));
                if (const std::uint64_t at = FindLastIn(around, search, matchCase); at != npos)
                    return first + at;
            }
        }
        const std::uint64_t end = std::min(blockEnd, lastStart + m);
        if (end > blockStart) {
            const std::string_view inBlock(m_blocks[block].get(), static_cast<std::size_t>(end - blockStart));
            if (const std::uint64_t at = FindLastIn(inBlock, search, matchCase); at != npos)
                return blockStart + at;
        }
        if (block == 0)
            return npos;
    }
}
