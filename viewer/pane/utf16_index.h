#pragma once
// Where each line of the store starts when the text is counted in UTF-16 units (as Qt's accessible text
// and Windows' text messages count), kept up as the store grows, so that an offset and a byte position
// map into each other by one line's work, never by reading the whole text. Built lazily: only what is
// asked for is counted, and only once.
#include <cstdint>
#include <vector>

#include "pane/log_bytes.h"
#include "pane/utf16_text.h"

class Utf16Index {
public:
    // Counted anew from the next Sync.
    void SetConvention(Utf16Convention convention)
    {
        m_convention = convention;
        Reset();
    }
    Utf16Convention Convention() const { return m_convention; }
    // Brings the index up to the store's text; Reset after the store was cleared.
    void Sync(const LogBytes& store);
    void Reset();
    // All three assume Sync with the same store just before.
    std::uint64_t Length(const LogBytes& store) const;
    std::uint64_t UnitOf(const LogBytes& store, std::uint64_t position) const;
    // The position where the character holding the unit starts (the text's end past the last unit).
    std::uint64_t PositionOf(const LogBytes& store, std::uint64_t unit) const;
    // The line holding the unit.
    std::size_t LineOfUnit(std::uint64_t unit) const;
    std::uint64_t LineStartUnit(std::size_t line) const { return m_lineStarts[line]; }

private:
    std::vector<std::uint64_t> m_lineStarts{0};  // of every line of the store as last synced
    std::uint64_t m_syncedSize = 0;
    Utf16Convention m_convention = Utf16Convention::kWindows;
};
