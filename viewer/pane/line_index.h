#pragma once
// Where each line of the pane's text starts: position 0, then one past every line feed. Held in chunks of
// fixed size so that growing never moves what is there (no copy of the whole index on a tick); a chunk
// keeps 4-byte distances from its first line's start while they fit (half the memory of a large log's
// index, and half the fresh pages to fill when a file is opened), 8-byte starts once they do not.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class LineIndex {
public:
    LineIndex() { Clear(); }

    void Clear();
    // Notes the line feeds of bytes that the text gained at position `at`.
    void Scan(const char* bytes, std::size_t length, std::uint64_t at);

    std::size_t Count() const { return m_count; }
    std::uint64_t Start(std::size_t line) const
    {
        const Chunk& chunk = m_chunks[line / kChunk];
        const std::size_t i = line % kChunk;
        return chunk.wide ? chunk.wide[i] : chunk.base + chunk.narrow[i];
    }
    // The line holding a position (the last line for a position at or past the end).
    std::size_t LineOf(std::uint64_t position) const;
    // The longest line seen, in bytes, its line break included.
    std::uint64_t Longest() const { return m_longest; }

private:
    static constexpr std::size_t kChunk = 65536;
    struct Chunk {
        std::uint64_t base = 0;
        std::unique_ptr<std::uint32_t[]> narrow;
        std::unique_ptr<std::uint64_t[]> wide;
    };
    void Push(std::uint64_t start);
    void Widen(Chunk& chunk, std::size_t used);

    std::vector<Chunk> m_chunks;
    std::size_t m_count = 0;
    std::uint64_t m_last = 0;  // the last line's start
    std::uint64_t m_longest = 0;
};
