#pragma once
// The Server Log's text as the system holds it: the bytes the log entries produced (CR LF line ends,
// any byte value), append-only, in blocks of fixed size that never move, with an index of line starts.
// No display or toolkit here: each window draws from it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "pane/line_index.h"
#include "pane/log_bytes.h"

class PaneStore : public LogBytes {
public:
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

    std::uint64_t Size() const override { return m_size; }
    std::size_t LineCount() const override { return m_lines.Count(); }
    std::uint64_t LineStart(std::size_t line) const override { return m_lines.Start(line); }
    std::uint64_t LineEnd(std::size_t line) const override;
    std::size_t LineOf(std::uint64_t position) const override { return m_lines.LineOf(position); }
    std::uint64_t LongestLine() const override { return m_lines.Longest(); }
    std::string_view PieceFrom(std::uint64_t position) const override;
    std::string_view PieceTo(std::uint64_t position) const override;

private:
    // The block holding position p is p / m_blockSize; every block but the last is full.
    std::size_t m_blockSize;
    struct FreeBlock {
        // No default member initialiser: clang cannot use one of a nested class before the outer is complete.
        FreeBlock() : owned(true) {}
        explicit FreeBlock(bool ownedBlock) : owned(ownedBlock) {}
        bool owned;  // not a borrowed block
        void operator()(char* block) const;
    };
    using Block = std::unique_ptr<char[], FreeBlock>;
    static Block NewBlock(std::size_t size);

    std::vector<Block> m_blocks;
    std::vector<std::shared_ptr<const void>> m_owners;  // of borrowed blocks; released after them
    std::uint64_t m_size = 0;
    LineIndex m_lines;
};
