#pragma once
// The Server Log's text as the system holds it: the bytes the log entries produced (CR LF line ends,
// any byte value), append-only, in blocks of fixed size that never move, with an index of line starts.
// Positions count every byte, CR and LF included. No display or toolkit here: each window draws from it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pane/line_index.h"

class PaneStore {
public:
    static constexpr std::uint64_t npos = ~std::uint64_t{0};
    static constexpr std::size_t kBlockSize = 4u << 20;

    // Small blocks are for tests that cross many block boundaries.
    explicit PaneStore(std::size_t blockSize = kBlockSize) : m_blockSize(blockSize == 0 ? 1 : blockSize) {}

    // False (and nothing kept) when the memory cannot be had.
    bool Append(std::string_view bytes);
    // Takes [bytes, bytes + size) as the text's next blocks without a copy; owner keeps them there, unchanged
    // by the store, while it holds them. Whole blocks after whole blocks only: false (nothing taken) unless
    // the text's size and size are both multiples of the block size.
    bool AppendBorrowed(const char* bytes, std::size_t size, std::shared_ptr<const void> owner);
    void Clear();

    std::uint64_t Size() const { return m_size; }
    // A text of n line feeds has n + 1 lines; the last may be empty.
    std::size_t LineCount() const { return m_lines.Count(); }
    std::uint64_t LineStart(std::size_t line) const { return m_lines.Start(line); }
    // The end of a line's text, before its CR LF (or LF).
    std::uint64_t LineEnd(std::size_t line) const;
    std::size_t LineOf(std::uint64_t position) const { return m_lines.LineOf(position); }
    std::uint64_t LongestLine() const { return m_lines.Longest(); }

    // The bytes of [start, end), clamped to the text.
    std::string Bytes(std::uint64_t start, std::uint64_t end) const;
    std::string Text() const { return Bytes(0, m_size); }
    // The first position at or after start (and before limit) where search matches, or npos: byte for
    // byte, or with matchCase false ASCII letters in either case (other bytes as they are); a candidate
    // running past the end does not match; an empty search matches nothing.
    std::uint64_t Find(std::string_view search, std::uint64_t start, bool matchCase = true,
                       std::uint64_t limit = npos) const;
    // The last position before `before` where search matches, as Find matches, or npos.
    std::uint64_t FindBefore(std::string_view search, std::uint64_t before, bool matchCase = true) const;
    // Writes the whole text; false with errno set when a write failed.
    bool WriteTo(std::FILE* file) const;

private:
    // The block holding position p is p / m_blockSize; every block but the last is full.
    std::size_t m_blockSize;
    struct FreeBlock {
        bool owned = true;  // not a borrowed block
        void operator()(char* block) const;
    };
    using Block = std::unique_ptr<char[], FreeBlock>;
    static Block NewBlock(std::size_t size);

    std::vector<Block> m_blocks;
    std::vector<std::shared_ptr<const void>> m_owners;  // of borrowed blocks; released after them
    std::uint64_t m_size = 0;
    LineIndex m_lines;
};
