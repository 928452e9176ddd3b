// Drawing the pane and measuring its text in the pane's font: where a position is, which one is at a point.
#include "win32/log_pane_window.h"

#include <algorithm>
#include <vector>

#include "pane/display_line.h"
#include "win32/skin_colours.h"

namespace {
// A device context of the pane with its font selected, for measuring.
class PaneDC {
public:
    PaneDC(HWND window, HFONT font) : m_window(window), m_dc(GetDC(window))
    {
        if (font != nullptr)
            m_old = SelectObject(m_dc, font);
    }
    ~PaneDC()
    {
        if (m_old != nullptr)
            SelectObject(m_dc, m_old);
        ReleaseDC(m_window, m_dc);
    }
    PaneDC(const PaneDC&) = delete;
    PaneDC& operator=(const PaneDC&) = delete;
    HDC Get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

const wchar_t* Units(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// The x where each unit of the line ends, in pixels from the line's start.
std::vector<int> UnitEnds(HDC dc, const std::u16string& units)
{
    std::vector<int> ends(units.size());
    if (units.empty())
        return ends;
    SIZE size{};
    GetTextExtentExPointW(dc, Units(units), static_cast<int>(units.size()), 0, nullptr, ends.data(), &size);
    return ends;
}
}  // namespace

int LogPaneWindow::LineHeight() const
{
    PaneDC dc(m_window, m_font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    return std::max(1, static_cast<int>(metrics.tmHeight));
}

int LogPaneWindow::TextWidth(const std::u16string& units, std::size_t count) const
{
    if (count == 0)
        return 0;
    PaneDC dc(m_window, m_font);
    SIZE size{};
    GetTextExtentPoint32W(dc.Get(), Units(units), static_cast<int>(std::min(count, units.size())), &size);
    return size.cx;
}

int LogPaneWindow::CellWidth() const
{
    PaneDC dc(m_window, m_font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    return std::max(1, static_cast<int>(metrics.tmAveCharWidth));
}

int LogPaneWindow::XOf(std::uint64_t position) const
{
    const std::size_t line = Store().LineOf(position);
    if (m_text.LaidOutInCells(line))
        return static_cast<int>(std::min<std::uint64_t>(m_text.CellOf(position) * CellWidth(), INT32_MAX / 2));
    return TextWidth(m_text.Line(line).units, m_text.UnitOf(position));
}

std::uint64_t LogPaneWindow::PositionInLineAtX(std::size_t line, int x) const
{
    if (m_text.LaidOutInCells(line)) {
        const int cell = CellWidth();
        return m_text.PositionOfCell(line, static_cast<std::uint64_t>(std::max(0, x + cell / 2)) / cell);
    }
    const DisplayLine shown = m_text.Line(line);
    PaneDC dc(m_window, m_font);
    const std::vector<int> ends = UnitEnds(dc.Get(), shown.units);
    std::size_t unit = 0;
    int before = 0;
    while (unit < ends.size() && x > (before + ends[unit]) / 2) {
        before = ends[unit];
        ++unit;
    }
    return m_text.PositionOfUnit(line, unit);
}

std::uint64_t LogPaneWindow::PositionAt(int x, int y) const
{
    const long long row = y < 0 ? -1 : y / LineHeight();
    const long long wanted = static_cast<long long>(m_firstLine) + row;
    const std::size_t line = static_cast<std::size_t>(
        std::clamp<long long>(wanted, 0, static_cast<long long>(Store().LineCount()) - 1));
    return PositionInLineAtX(line, x + m_xOffset);
}

void LogPaneWindow::Paint()
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(m_window, &ps);
    RECT client{};
    GetClientRect(m_window, &client);
    // Drawn off screen first, so that a busy log does not flicker.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max(1L, client.right), std::max(1L, client.bottom));
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HGDIOBJ oldFont = m_font != nullptr ? SelectObject(memory, m_font) : nullptr;
    const COLORREF background = m_skin ? m_skin->PaneBackground() : GetSysColor(COLOR_WINDOW);
    const COLORREF foreground = m_skin ? m_skin->PaneText() : GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF selected = m_skin ? m_skin->SelectionBackground() : GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF selectedText = m_skin ? m_skin->SelectionText() : GetSysColor(COLOR_HIGHLIGHTTEXT);
    HBRUSH backgroundBrush = CreateSolidBrush(background);
    HBRUSH selectedBrush = CreateSolidBrush(selected);
    HBRUSH foregroundBrush = CreateSolidBrush(foreground);
    FillRect(memory, &client, backgroundBrush);
    SetBkMode(memory, TRANSPARENT);

    const int lineHeight = LineHeight();
    const bool focused = GetFocus() == m_window;
    const int widestBefore = m_widest;
    for (std::size_t line = m_firstLine, row = 0;
         line < Store().LineCount() && static_cast<int>(row) * lineHeight < client.bottom; ++line, ++row) {
        if (m_text.LaidOutInCells(line)) {
            PaintCells(memory, line, static_cast<int>(row) * lineHeight, focused, foreground,
                       focused ? selectedText : foreground, selectedBrush, foregroundBrush);
            const std::uint64_t cells = Store().LineEnd(line) - Store().LineStart(line);
            m_widest = static_cast<int>(std::max<std::uint64_t>(m_widest, std::min<std::uint64_t>(cells * CellWidth(), INT32_MAX / 2)));
            continue;
        }
        const DrawnLine drawn = m_text.Drawn(line);
        const std::u16string& units = drawn.text.units;
        const std::vector<int> ends = UnitEnds(memory, units);
        const auto xOf = [&](std::size_t unit) { return unit == 0 ? 0 : ends[unit - 1]; };
        const int y = static_cast<int>(row) * lineHeight;
        m_widest = std::max(m_widest, ends.empty() ? 0 : ends.back());
        SetTextColor(memory, foreground);
        TextOutW(memory, -m_xOffset, y, Units(units), static_cast<int>(units.size()));
        if (drawn.selectedFrom < drawn.selectedTo || drawn.lineEndSelected) {
            const int left = xOf(drawn.selectedFrom);
            const int right = xOf(drawn.selectedTo) + (drawn.lineEndSelected ? lineHeight / 2 : 0);
            RECT band{left - m_xOffset, y, right - m_xOffset, y + lineHeight};
            // Without the focus the selection stays, drawn in the text's colour on the selection's.
            FillRect(memory, &band, selectedBrush);
            SetTextColor(memory, focused ? selectedText : foreground);
            if (drawn.selectedTo > drawn.selectedFrom)
                TextOutW(memory, left - m_xOffset, y, Units(units) + drawn.selectedFrom,
                         static_cast<int>(drawn.selectedTo - drawn.selectedFrom));
        }
        if (focused && drawn.caretUnit != DrawnLine::kNoCaret) {
            RECT caret{xOf(drawn.caretUnit) - m_xOffset, y, xOf(drawn.caretUnit) - m_xOffset + 1, y + lineHeight};
            FillRect(memory, &caret, foregroundBrush);
        }
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    DeleteObject(backgroundBrush);
    DeleteObject(selectedBrush);
    DeleteObject(foregroundBrush);
    if (oldFont != nullptr)
        SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(m_window, &ps);
    if (m_widest != widestBefore)
        UpdateScrollBars();
}

void LogPaneWindow::PaintCells(HDC dc, std::size_t line, int y, bool focused, COLORREF text, COLORREF selectedText,
                               HBRUSH selectedBrush, HBRUSH caretBrush)
{
    RECT client{};
    GetClientRect(m_window, &client);
    const int cell = CellWidth();
    const int lineHeight = LineHeight();
    const auto firstCell = static_cast<std::uint64_t>(m_xOffset / cell);
    const DrawnLine d = m_text.DrawnPart(line, firstCell, static_cast<std::uint64_t>(client.right / cell + 2));
    const auto xOfUnit = [&](std::size_t unit) {
        const std::uint64_t offset = d.firstOffset + d.text.offsets[std::min(unit, d.text.offsets.size() - 1)];
        return static_cast<int>(std::min<std::uint64_t>(offset * cell, INT32_MAX / 2)) - m_xOffset;
    };
    const bool selected = d.selectedFrom < d.selectedTo || d.lineEndSelected;
    if (selected) {
        RECT band{xOfUnit(d.selectedFrom), y, xOfUnit(d.selectedTo) + (d.lineEndSelected ? cell : 0), y + lineHeight};
        FillRect(dc, &band, selectedBrush);
    }
    const std::u16string& units = d.text.units;
    for (std::size_t unit = 0; unit < units.size();) {
        const bool pair = units[unit] >= 0xD800 && units[unit] < 0xDC00 && unit + 1 < units.size();
        const int length = pair ? 2 : 1;
        SetTextColor(dc, selected && unit >= d.selectedFrom && unit < d.selectedTo ? selectedText : text);
        TextOutW(dc, xOfUnit(unit), y, Units(units) + unit, length);
        unit += static_cast<std::size_t>(length);
    }
    if (focused && d.caretUnit != DrawnLine::kNoCaret) {
        RECT caret{xOfUnit(d.caretUnit), y, xOfUnit(d.caretUnit) + 1, y + lineHeight};
        FillRect(dc, &caret, caretBrush);
    }
}
