#pragma once
// The Server Log's text as the system holds it: the bytes the log entries produced (CR LF line ends,
// any byte value), append-only, in blocks of fixed size that never move, with an index of line starts.
// No display or toolkit here: each window draws from it.
//
// Kept on disk (KeepOnDisk), every block the store fills itself goes, once full, to an unnamed file of the
// user's and is read back from a mapping of it, so memory holds the last block and the line index whatever
// a session receives. A block the disk refuses stays in memory (nothing is lost) and goes to disk when
// there is room again; only memory that cannot be had loses bytes. Each change of that kind is noted once,
// for the log to say (TakeNotices).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pane/line_index.h"
#include "pane/log_bytes.h"
#include "winapi/files/spool_file.h"

struct StoreNotice {
    enum class Kind {
        kDiskRefused,  // blocks stay in memory from here on: code says why
        kDiskAgain,    // they go to disk again
        kLost,         // bytes were not kept here, for want of memory
    };
    Kind kind;
    DWORD code = 0;
    std::uint64_t bytes = 0;
};

class PaneStore : public LogBytes {
public:
    static constexpr std::size_t kBlockSize = 4u << 20;

    // Small blocks are for tests that cross many block boundaries.
    explicit PaneStore(std::size_t blockSize = kBlockSize) : m_blockSize(blockSize == 0 ? 1 : blockSize) {}

    // Full blocks from here on go to a new unnamed file in folder. 0, or the code why not (everything is
    // then kept in memory, as without).
    DWORD KeepOnDisk(const std::string& folder);
    bool KeptOnDisk() const { return m_spool.IsOpen(); }
    const std::string& DiskFolder() const { return m_folder; }
    // The blocks held in memory (the last one, and those the disk refused) and those read from the file.
    std::size_t BlocksInMemory() const;
    std::size_t BlocksOnDisk() const { return m_onDisk; }

    // False (and nothing kept, noted as lost) when the memory cannot be had.
    bool Append(std::string_view bytes);
    // Takes [bytes, bytes + size) as the text's next blocks without a copy; owner keeps them there, unchanged
    // by the store, while it holds them. Whole blocks after whole blocks only: false (nothing taken) unless
    // the text's size and size are both multiples of the block size.
    bool AppendBorrowed(const char* bytes, std::size_t size, std::shared_ptr<const void> owner);
    void Clear();
    // What the log must say since the last call, in order.
    std::vector<StoreNotice> TakeNotices();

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

    // The full blocks the store filled itself go to the file, in order; a refusal leaves them for the next.
    void SpillFullBlocks();
    void Note(StoreNotice notice) { m_notices.push_back(notice); }

    std::vector<Block> m_blocks;
    std::vector<bool> m_ownedInMemory;  // per block: filled by the store and not yet on disk
    std::size_t m_spillFrom = 0;        // no block before it waits for the disk
    std::size_t m_onDisk = 0;
    bool m_diskRefusing = false;
    std::uint64_t m_lostBytes = 0;  // not yet noted
    SpoolFile m_spool;
    std::string m_folder;
    std::vector<StoreNotice> m_notices;
    std::vector<std::shared_ptr<const void>> m_owners;  // of borrowed blocks; released after them
    std::uint64_t m_size = 0;
    LineIndex m_lines;
};
