#include "pane/pane_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "winapi/errors/errors.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

bool PaneStore::Append(std::string_view bytes)
{
    const std::uint64_t at = m_size;
    const std::uint64_t newSize = m_size + bytes.size();
    // Blocks are allocated first, so a failure leaves the text as it was.
    const std::size_t blocksNeeded = static_cast<std::size_t>((newSize + m_blockSize - 1) / m_blockSize);
    const std::size_t blocksBefore = m_blocks.size();
    while (m_blocks.size() < blocksNeeded) {
        Block block = NewBlock(m_blockSize);
        if (!block) {
            m_blocks.resize(blocksBefore);
            m_ownedInMemory.resize(blocksBefore);
            m_lostBytes += bytes.size();
            return false;
        }
        m_blocks.push_back(std::move(block));
        m_ownedInMemory.push_back(true);
    }
    if (m_lostBytes != 0) {
        Note({StoreNotice::Kind::kLost, ERROR_NOT_ENOUGH_MEMORY, m_lostBytes});
        m_lostBytes = 0;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::uint64_t p = m_size + done;
        const std::size_t offset = static_cast<std::size_t>(p % m_blockSize);
        const std::size_t n = std::min(bytes.size() - done, m_blockSize - offset);
        std::memcpy(m_blocks[static_cast<std::size_t>(p / m_blockSize)].get() + offset, bytes.data() + done, n);
        done += n;
    }
    m_size = newSize;
    m_lines.Scan(bytes.data(), bytes.size(), at);
    SpillFullBlocks();
    return true;
}

DWORD PaneStore::KeepOnDisk(const std::string& folder)
{
    m_folder = folder;
    const DWORD rc = m_spool.Create(folder);
    m_spillFrom = 0;
    SpillFullBlocks();
    return rc;
}

std::size_t PaneStore::BlocksInMemory() const
{
    return static_cast<std::size_t>(std::count(m_ownedInMemory.begin(), m_ownedInMemory.end(), true));
}

void PaneStore::SpillFullBlocks()
{
    if (!m_spool.IsOpen())
        return;
    const std::size_t full = static_cast<std::size_t>(m_size / m_blockSize);
    for (; m_spillFrom < full; ++m_spillFrom) {
        if (!m_ownedInMemory[m_spillFrom])
            continue;
        const std::uint64_t offset = m_spool.Size();
        auto mapping = std::make_shared<FileMapping>();
        DWORD rc = m_spool.Append(m_blocks[m_spillFrom].get(), m_blockSize);
        if (rc == 0 && (rc = m_spool.Map(offset, m_blockSize, *mapping)) != 0)
            m_spool.CutTo(offset);  // the block stays in memory, and is written again next time
        if (rc != 0) {
            if (!m_diskRefusing)
                Note({StoreNotice::Kind::kDiskRefused, rc, 0});
            m_diskRefusing = true;
            return;
        }
        if (m_diskRefusing)
            Note({StoreNotice::Kind::kDiskAgain, 0, 0});
        m_diskRefusing = false;
        m_blocks[m_spillFrom] = Block(const_cast<char*>(mapping->Data()), FreeBlock{false});
        m_owners.push_back(std::move(mapping));
        m_ownedInMemory[m_spillFrom] = false;
        ++m_onDisk;
    }
}

std::vector<StoreNotice> PaneStore::TakeNotices() { return std::exchange(m_notices, {}); }

bool PaneStore::AppendBorrowed(const char* bytes, std::size_t size, std::shared_ptr<const void> owner)
{
    if (m_size % m_blockSize != 0 || size % m_blockSize != 0)
        return false;
    m_owners.push_back(std::move(owner));
    for (std::size_t at = 0; at < size; at += m_blockSize) {
        m_blocks.emplace_back(const_cast<char*>(bytes + at), FreeBlock{false});  // full, so never written
        m_ownedInMemory.push_back(false);
    }
    m_lines.Scan(bytes, size, m_size);
    m_size += size;
    return true;
}

// Blocks are not initialised: pages not yet written cost no memory. On Linux they are asked for in huge
// pages, so a busy log costs one page fault per 2 MB rather than one per 4 KB (first writes were most
// of a tick's time).
PaneStore::Block PaneStore::NewBlock(std::size_t size)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kHugePage = 2u << 20;
    if (size >= kHugePage) {
        void* memory = nullptr;
        if (posix_memalign(&memory, kHugePage, size) != 0)
            return Block(nullptr);
        madvise(memory, size, MADV_HUGEPAGE);  // only advice: without huge pages it works the same
        return Block(static_cast<char*>(memory));
    }
    return Block(static_cast<char*>(std::malloc(size)));
#else
    return Block(static_cast<char*>(std::malloc(size)));
#endif
}

void PaneStore::FreeBlock::operator()(char* block) const
{
    if (owned)
        std::free(block);
}

void PaneStore::Clear()
{
    m_blocks.clear();
    m_owners.clear();
    m_ownedInMemory.clear();
    m_spillFrom = 0;
    m_onDisk = 0;
    m_lostBytes = 0;
    if (m_spool.IsOpen() && m_spool.CutTo(0) != 0)
        KeepOnDisk(m_folder);  // a new file then: the old one's bytes go with it
    m_size = 0;
    m_lines.Clear();
}

std::uint64_t PaneStore::LineEnd(std::size_t line) const
{
    if (line + 1 >= m_lines.Count())
        return m_size;
    std::uint64_t end = m_lines.Start(line + 1) - 1;  // at its line feed
    if (end > m_lines.Start(line)) {
        const std::uint64_t before = end - 1;
        if (m_blocks[static_cast<std::size_t>(before / m_blockSize)][before % m_blockSize] == '\r')
            end = before;
    }
    return end;
}

std::string_view PaneStore::PieceFrom(std::uint64_t position) const
{
    if (position >= m_size)
        return {};
    const std::size_t block = static_cast<std::size_t>(position / m_blockSize);
    const std::uint64_t offset = position % m_blockSize;
    const std::uint64_t end = std::min<std::uint64_t>(m_size - (position - offset), m_blockSize);
    return {m_blocks[block].get() + offset, static_cast<std::size_t>(end - offset)};
}

std::string_view PaneStore::PieceTo(std::uint64_t position) const
{
    position = std::min(position, m_size);
    if (position == 0)
        return {};
    const std::size_t block = static_cast<std::size_t>((position - 1) / m_blockSize);
    const std::uint64_t blockStart = static_cast<std::uint64_t>(block) * m_blockSize;
    return {m_blocks[block].get(), static_cast<std::size_t>(position - blockStart)};
}
