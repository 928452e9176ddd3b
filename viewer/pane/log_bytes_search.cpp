// Find over the pieces of what is shown: each piece is searched in place; a match that crosses from one
// piece into the next is looked for in a copy of the few bytes around their boundary.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "pane/log_bytes.h"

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
        return at == nullptr ? LogBytes::npos : static_cast<std::uint64_t>(static_cast<const char*>(at) - haystack.data());
#else
        const std::size_t at = haystack.find(needle);
        return at == std::string_view::npos ? LogBytes::npos : at;
#endif
    }
    const std::boyer_moore_horspool_searcher search(needle.begin(), needle.end(), FoldedHash(), FoldedEqual());
    const auto at = std::search(haystack.begin(), haystack.end(), search);
    return at == haystack.end() ? LogBytes::npos : static_cast<std::uint64_t>(at - haystack.begin());
}

// The start of the last match in haystack, or npos.
std::uint64_t FindLastIn(std::string_view haystack, std::string_view needle, bool matchCase)
{
    if (needle.size() > haystack.size())
        return LogBytes::npos;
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
        return LogBytes::npos;
    return static_cast<std::uint64_t>(end - at) - needle.size();  // the match's first byte
}
}  // namespace

std::uint64_t LogBytes::Find(std::string_view search, std::uint64_t start, bool matchCase, std::uint64_t limit) const
{
    const std::uint64_t size = Size();
    const std::uint64_t m = search.size();
    if (m == 0 || start >= size || m > size - start)
        return npos;
    for (std::uint64_t from = start; from < size && from < limit;) {
        const std::string_view piece = PieceFrom(from);
        const std::uint64_t pieceEnd = from + piece.size();
        if (const std::uint64_t at = FindIn(piece, search, matchCase); at != npos)
            return from + at < limit ? from + at : npos;
        if (pieceEnd == size)
            return npos;
        // Candidates that start in this piece and end in a later one, in order after the piece's own.
        const std::uint64_t firstCandidate = std::max(from, pieceEnd - std::min(pieceEnd, m - 1));
        if (firstCandidate < limit) {
            const std::string around = Bytes(firstCandidate, pieceEnd + m - 1);
            if (const std::uint64_t at = FindIn(around, search, matchCase); at != npos)
                return firstCandidate + at < limit ? firstCandidate + at : npos;
        }
        from = pieceEnd;
    }
    return npos;
}

std::uint64_t LogBytes::FindBefore(std::string_view search, std::uint64_t before, bool matchCase) const
{
    const std::uint64_t size = Size();
    const std::uint64_t m = search.size();
    if (m == 0 || m > size || before == 0)
        return npos;
    // The last start worth trying: before - 1, and no later than where a match still fits.
    const std::uint64_t lastStart = std::min(before - 1, size - m);
    // Pieces from the last one a match can reach backwards: in each, the candidates that end past it
    // come after its own.
    for (std::uint64_t pieceEnd = lastStart + m; pieceEnd > 0;) {
        const std::string_view piece = PieceTo(pieceEnd);
        const std::uint64_t pieceStart = pieceEnd - piece.size();
        const std::uint64_t firstCrossing = std::max(pieceStart, pieceEnd - std::min(pieceEnd, m - 1));
        if (m > 1 && firstCrossing <= lastStart && pieceEnd < size) {
            const std::uint64_t lastCrossing = std::min(pieceEnd - 1, lastStart);
            const std::string around = Bytes(firstCrossing, lastCrossing + m);
            if (const std::uint64_t at = FindLastIn(around, search, matchCase); at != npos)
                return firstCrossing + at;
        }
        if (const std::uint64_t at = FindLastIn(piece, search, matchCase); at != npos)
            return pieceStart + at;
        pieceEnd = pieceStart;
    }
    return npos;
}
