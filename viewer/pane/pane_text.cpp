#include "pane/pane_text.h"

#include <algorithm>

bool PaneText::Append(std::string_view text, bool follow)
{
    if (!m_store.Append(text))
        return false;
    if (follow)
        m_anchor = m_caret = m_store.Size();
    return true;
}

void PaneText::Clear()
{
    m_store.Clear();
    m_units.Reset();
    m_anchor = m_caret = 0;
}

std::pair<std::uint64_t, std::uint64_t> PaneText::Selection() const
{
    return {std::min(m_anchor, m_caret), std::max(m_anchor, m_caret)};
}

std::string PaneText::SelectedBytes() const
{
    const auto [start, end] = Selection();
    return m_store.Bytes(start, end);
}

void PaneText::Select(std::uint64_t start, std::uint64_t end)
{
    m_anchor = std::min(start, m_store.Size());
    m_caret = std::min(end, m_store.Size());
}

void PaneText::MoveCaret(std::uint64_t position, bool extend)
{
    m_caret = std::min(position, m_store.Size());
    if (!extend)
        m_anchor = m_caret;
}

const Utf16Index& PaneText::Units() const
{
    m_units.Sync(m_store);
    return m_units;
}

std::uint64_t PaneText::Utf16Size() const { return Units().Length(m_store); }
std::uint64_t PaneText::Utf16UnitOf(std::uint64_t position) const { return Units().UnitOf(m_store, position); }
std::uint64_t PaneText::PositionOfUtf16Unit(std::uint64_t unit) const { return Units().PositionOf(m_store, unit); }
std::size_t PaneText::LineOfUtf16Unit(std::uint64_t unit) const { return Units().LineOfUnit(unit); }
std::uint64_t PaneText::Utf16LineStart(std::size_t line) const { return Units().LineStartUnit(line); }

DisplayLine PaneText::Line(std::size_t line) const
{
    return DecodeForDisplay(m_store.Bytes(m_store.LineStart(line), m_store.LineEnd(line)));
}

std::uint64_t PaneText::Stepped(std::uint64_t position, Step step) const
{
    position = std::min(position, m_store.Size());
    const std::size_t line = m_store.LineOf(position);
    const std::uint64_t start = m_store.LineStart(line);
    const std::uint64_t end = m_store.LineEnd(line);
    switch (step) {
    case Step::kLineStart:
        return start;
    case Step::kLineEnd:
        return end;
    case Step::kTextStart:
        return 0;
    case Step::kTextEnd:
        return m_store.Size();
    case Step::kRight: {
        if (position >= end)
            return line + 1 < m_store.LineCount() ? m_store.LineStart(line + 1) : m_store.Size();
        const DisplayLine d = Line(line);
        const auto offset = static_cast<std::uint32_t>(position - start);
        const auto next = std::upper_bound(d.offsets.begin(), d.offsets.end(), offset);
        return start + (next == d.offsets.end() ? d.offsets.back() : *next);
    }
    case Step::kLeft: {
        if (position == start)
            return line == 0 ? 0 : m_store.LineEnd(line - 1);
        const DisplayLine d = Line(line);
        const auto offset = static_cast<std::uint32_t>(position - start);
        const auto previous = std::lower_bound(d.offsets.begin(), d.offsets.end(), offset);
        return start + (previous == d.offsets.begin() ? 0 : *(previous - 1));
    }
    }
    return position;
}

std::uint64_t PaneText::KeyTarget(CaretKey key, bool control, std::size_t pageLines, int caretX,
                                  const PositionAtX& positionInLineAtX) const
{
    const std::size_t line = m_store.LineOf(m_caret);
    const auto lines = [&](long long by) {
        const long long target =
            std::clamp<long long>(static_cast<long long>(line) + by, 0, static_cast<long long>(m_store.LineCount()) - 1);
        return positionInLineAtX(static_cast<std::size_t>(target), caretX);
    };
    const auto page = static_cast<long long>(std::max<std::size_t>(1, pageLines));
    switch (key) {
    case CaretKey::kLeft:
        return Stepped(m_caret, Step::kLeft);
    case CaretKey::kRight:
        return Stepped(m_caret, Step::kRight);
    case CaretKey::kUp:
        return lines(-1);
    case CaretKey::kDown:
        return lines(1);
    case CaretKey::kPageUp:
        return lines(-page);
    case CaretKey::kPageDown:
        return lines(page);
    case CaretKey::kHome:
        return Stepped(m_caret, control ? Step::kTextStart : Step::kLineStart);
    case CaretKey::kEnd:
        return Stepped(m_caret, control ? Step::kTextEnd : Step::kLineEnd);
    }
    return m_caret;
}

std::uint64_t PaneText::PositionOfUnit(std::size_t line, std::size_t unit) const
{
    const DisplayLine d = Line(line);
    return m_store.LineStart(line) + d.offsets[std::min(unit, d.offsets.size() - 1)];
}

std::size_t PaneText::UnitOf(std::uint64_t position) const
{
    position = std::min(position, m_store.Size());
    const std::size_t line = m_store.LineOf(position);
    return Line(line).UnitAt(static_cast<std::uint32_t>(position - m_store.LineStart(line)));
}

DrawnLine PaneText::Drawn(std::size_t line) const
{
    DrawnLine drawn;
    const std::uint64_t start = m_store.LineStart(line);
    const std::uint64_t end = m_store.LineEnd(line);
    drawn.text = DecodeForDisplay(m_store.Bytes(start, end));
    // Where the next line starts: past this line's CR LF, or its end for the last line.
    const std::uint64_t next = line + 1 < m_store.LineCount() ? m_store.LineStart(line + 1) : end;
    const auto [selStart, selEnd] = Selection();
    if (selStart < selEnd && selStart < std::max(next, end + 1) && selEnd > start) {
        drawn.selectedFrom = drawn.text.UnitAt(static_cast<std::uint32_t>(std::max(selStart, start) - start));
        drawn.selectedTo = drawn.text.UnitAt(static_cast<std::uint32_t>(std::min(selEnd, end) - start));
        drawn.lineEndSelected = selEnd > end && next > end;
    }
    if (m_store.LineOf(m_caret) == line)
        drawn.caretUnit = drawn.text.UnitAt(static_cast<std::uint32_t>(m_caret - start));
    return drawn;
}
