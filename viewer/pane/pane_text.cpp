#include "pane/pane_text.h"

#include <algorithm>

#include "pane/utf16_text.h"

bool PaneText::Append(std::string_view text, bool follow) { return m_all.Append(text) && Added(follow); }

bool PaneText::AppendBorrowed(const char* bytes, std::size_t size, std::shared_ptr<const void> owner, bool follow)
{
    return m_all.AppendBorrowed(bytes, size, std::move(owner)) && Added(follow);
}

bool PaneText::Added(bool follow)
{
    if (Filtered() && !FilterNewLines())
        return false;
    if (follow)
        m_anchor = m_caret = Shown().Size();
    return true;
}

void PaneText::Clear()
{
    m_all.Clear();
    m_shown.Clear();
    m_filteredUpTo = 0;
    m_units.Reset();
    m_anchor = m_caret = 0;
}

bool PaneText::SetFilter(const std::string& filter, bool matchCase)
{
    m_filter = filter;
    m_filterMatchCase = matchCase;
    m_shown.Clear();
    m_filteredUpTo = 0;
    m_units.Reset();
    m_anchor = m_caret = 0;
    return !Filtered() || FilterNewLines();
}

bool PaneText::FilterNewLines()
{
    const bool hide = m_filter[0] == '-';
    const std::string_view text = std::string_view(m_filter).substr(hide ? 1 : 0);
    // Whole lines only: the last line, still without its end, waits for it.
    const std::size_t whole = m_all.LineCount() - 1;
    const std::uint64_t end = m_all.LineStart(whole);
    std::size_t line = m_all.LineOf(m_filteredUpTo);
    while (line < whole) {
        // The next match within one line: one search over the log to it, not one per line.
        std::uint64_t at = text.empty() ? PaneStore::npos : m_all.Find(text, m_all.LineStart(line), m_filterMatchCase, end);
        while (at != PaneStore::npos && at + text.size() > m_all.LineEnd(m_all.LineOf(at)))
            at = m_all.Find(text, at + 1, m_filterMatchCase, end);  // across a line's end: no match of a line
        const std::size_t matched = at == PaneStore::npos ? whole : m_all.LineOf(at);
        if (hide)
            m_shown.Keep(line, matched);
        else if (matched < whole)
            m_shown.Keep(matched, matched + 1);
        line = matched < whole ? matched + 1 : whole;
    }
    m_filteredUpTo = end;
    return true;
}

std::size_t PaneText::SourceLine(std::size_t shownLine) const
{
    if (!Filtered())
        return shownLine;
    if (shownLine < m_shown.KeptCount())
        return m_shown.SourceLine(shownLine);
    return m_all.LineCount() - 1;  // the line after the last kept: the whole log's last
}

std::size_t PaneText::ShownLineFrom(std::size_t sourceLine) const
{
    if (!Filtered())
        return sourceLine;
    return m_shown.LineFrom(sourceLine);
}

std::pair<std::uint64_t, std::uint64_t> PaneText::Selection() const
{
    return {std::min(m_anchor, m_caret), std::max(m_anchor, m_caret)};
}

std::string PaneText::SelectedBytes() const
{
    const auto [start, end] = Selection();
    return Shown().Bytes(start, end);
}

void PaneText::Select(std::uint64_t start, std::uint64_t end)
{
    m_anchor = std::min(start, Shown().Size());
    m_caret = std::min(end, Shown().Size());
}

void PaneText::MoveCaret(std::uint64_t position, bool extend)
{
    m_caret = std::min(position, Shown().Size());
    if (!extend)
        m_anchor = m_caret;
}

const Utf16Index& PaneText::Units() const
{
    m_units.Sync(Shown());
    return m_units;
}

std::u16string PaneText::Utf16Text(std::uint64_t start, std::uint64_t end) const
{
    std::u16string units;
    AppendUtf16(Shown().Bytes(start, end), units, m_units.Convention());
    return units;
}

std::uint64_t PaneText::Utf16Size() const { return Units().Length(Shown()); }
std::uint64_t PaneText::Utf16UnitOf(std::uint64_t position) const { return Units().UnitOf(Shown(), position); }
std::uint64_t PaneText::PositionOfUtf16Unit(std::uint64_t unit) const { return Units().PositionOf(Shown(), unit); }
std::size_t PaneText::LineOfUtf16Unit(std::uint64_t unit) const { return Units().LineOfUnit(unit); }
std::uint64_t PaneText::Utf16LineStart(std::size_t line) const { return Units().LineStartUnit(line); }

DisplayLine PaneText::Line(std::size_t line) const
{
    return DecodeForDisplay(Shown().Bytes(Shown().LineStart(line), Shown().LineEnd(line)));
}

std::uint64_t PaneText::Stepped(std::uint64_t position, Step step) const
{
    position = std::min(position, Shown().Size());
    const std::size_t line = Shown().LineOf(position);
    const std::uint64_t start = Shown().LineStart(line);
    const std::uint64_t end = Shown().LineEnd(line);
    switch (step) {
    case Step::kLineStart:
        return start;
    case Step::kLineEnd:
        return end;
    case Step::kTextStart:
        return 0;
    case Step::kTextEnd:
        return Shown().Size();
    case Step::kRight: {
        if (position >= end)
            return line + 1 < Shown().LineCount() ? Shown().LineStart(line + 1) : Shown().Size();
        // Only the character at the caret is read, whatever the line's length.
        char32_t code = 0;
        const int n = Utf8Sequence(Shown().Bytes(position, std::min(end, position + 4)), 0, code);
        return position + static_cast<std::uint64_t>(std::max(n, 1));
    }
    case Step::kLeft:
        if (position == start)
            return line == 0 ? 0 : Shown().LineEnd(line - 1);
        return CharacterStart(position - 1);
    }
    return position;
}

std::uint64_t PaneText::KeyTarget(CaretKey key, bool control, std::size_t pageLines, int caretX,
                                  const PositionAtX& positionInLineAtX) const
{
    const std::size_t line = Shown().LineOf(m_caret);
    const auto lines = [&](long long by) {
        const long long target =
            std::clamp<long long>(static_cast<long long>(line) + by, 0, static_cast<long long>(Shown().LineCount()) - 1);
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
    return Shown().LineStart(line) + d.offsets[std::min(unit, d.offsets.size() - 1)];
}

std::size_t PaneText::UnitOf(std::uint64_t position) const
{
    position = std::min(position, Shown().Size());
    const std::size_t line = Shown().LineOf(position);
    return Line(line).UnitAt(static_cast<std::uint32_t>(position - Shown().LineStart(line)));
}

std::uint64_t PaneText::CharacterStart(std::uint64_t position) const
{
    position = std::min(position, Shown().Size());
    const std::size_t line = Shown().LineOf(position);
    const std::uint64_t start = Shown().LineStart(line);
    if (position >= Shown().LineEnd(line))
        return position;
    // A character is at most 4 bytes: the nearest start before it whose sequence reaches past position.
    const std::uint64_t from = position >= start + 3 ? position - 3 : start;
    const std::string bytes = Shown().Bytes(from, position + 1);
    for (std::uint64_t at = from; at < position; ++at) {
        char32_t code = 0;
        const int n = Utf8Sequence(bytes, static_cast<std::size_t>(at - from), code);
        if (n > 0 && at + static_cast<std::uint64_t>(n) > position)
            return at;
    }
    return position;
}

std::uint64_t PaneText::PositionOfCell(std::size_t line, std::uint64_t cell) const
{
    const std::uint64_t start = Shown().LineStart(line);
    const std::uint64_t end = Shown().LineEnd(line);
    return cell >= end - start ? end : CharacterStart(start + cell);
}

DrawnLine PaneText::DrawnPart(std::size_t line, std::uint64_t from, std::uint64_t bytes) const
{
    DrawnLine drawn;
    const std::uint64_t lineStart = Shown().LineStart(line);
    const std::uint64_t end = Shown().LineEnd(line);
    const std::uint64_t start = from == 0 ? lineStart : CharacterStart(std::min(end, lineStart + from));
    std::uint64_t partEnd = bytes >= end - start ? end : start + bytes;
    if (partEnd < end)
        partEnd = std::min(end, CharacterStart(partEnd) == partEnd ? partEnd : Stepped(CharacterStart(partEnd), Step::kRight));
    drawn.firstOffset = start - lineStart;
    drawn.text = DecodeForDisplay(Shown().Bytes(start, partEnd));
    // Where the next line starts: past this line's CR LF, or its end for the last line.
    const std::uint64_t next = line + 1 < Shown().LineCount() ? Shown().LineStart(line + 1) : end;
    const auto [selStart, selEnd] = Selection();
    if (selStart < selEnd && selStart < std::max(next, end + 1) && selEnd > start && selStart <= partEnd) {
        drawn.selectedFrom = drawn.text.UnitAt(static_cast<std::uint32_t>(std::max(selStart, start) - start));
        drawn.selectedTo = drawn.text.UnitAt(static_cast<std::uint32_t>(std::min(selEnd, partEnd) - start));
        drawn.lineEndSelected = selEnd > end && next > end && partEnd == end;
    }
    if (Shown().LineOf(m_caret) == line && m_caret >= start && m_caret <= partEnd)
        drawn.caretUnit = drawn.text.UnitAt(static_cast<std::uint32_t>(m_caret - start));
    return drawn;
}
