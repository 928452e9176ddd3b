#include "pane/utf16_index.h"

#include <algorithm>

#include "pane/utf16_text.h"

void Utf16Index::Sync(const LogBytes& store)
{
    if (store.Size() < m_syncedSize)
        Reset();
    m_syncedSize = store.Size();
    // Every line but the last is complete: its units (its line end included) fix where the next starts.
    for (std::size_t line = m_lineStarts.size() - 1; line + 1 < store.LineCount(); ++line)
        m_lineStarts.push_back(m_lineStarts[line] +
                               Utf16Length(store.Bytes(store.LineStart(line), store.LineStart(line + 1)), m_convention));
}

void Utf16Index::Reset()
{
    std::vector<std::uint64_t>{0}.swap(m_lineStarts);  // its memory given back
    m_syncedSize = 0;
}

std::uint64_t Utf16Index::Length(const LogBytes& store) const
{
    const std::size_t last = m_lineStarts.size() - 1;
    return m_lineStarts[last] + Utf16Length(store.Bytes(store.LineStart(last), store.Size()), m_convention);
}

std::uint64_t Utf16Index::UnitOf(const LogBytes& store, std::uint64_t position) const
{
    position = std::min(position, store.Size());
    const std::size_t line = store.LineOf(position);
    return m_lineStarts[line] + Utf16Length(store.Bytes(store.LineStart(line), position), m_convention);
}

std::size_t Utf16Index::LineOfUnit(std::uint64_t unit) const
{
    return static_cast<std::size_t>(std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), unit) -
                                    m_lineStarts.begin()) -
           1;
}

std::uint64_t Utf16Index::PositionOf(const LogBytes& store, std::uint64_t unit) const
{
    const std::size_t line = LineOfUnit(unit);
    const std::uint64_t start = store.LineStart(line);
    const std::uint64_t end = line + 1 < store.LineCount() ? store.LineStart(line + 1) : store.Size();
    return start + ByteOffsetOfUnit(store.Bytes(start, end), unit - m_lineStarts[line], m_convention);
}
