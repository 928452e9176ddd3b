// What part of the log the pane shows and how: the lines in sight, the scroll bars, measuring in the
// pane's font, painting.
#include "ui/log_pane.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "pane/display_line.h"

namespace {
QString Shown(const DisplayLine& d)
{
    return QString(reinterpret_cast<const QChar*>(d.units.data()), static_cast<qsizetype>(d.units.size()));
}
}  // namespace

int LogPane::LineHeight() const { return std::max(1, fontMetrics().height()); }

int LogPane::VisibleLines() const { return std::max(1, viewport()->height() / LineHeight()); }

std::size_t LogPane::FirstVisibleLine() const { return static_cast<std::size_t>(verticalScrollBar()->value()); }

bool LogPane::AtEnd() const { return verticalScrollBar()->value() >= verticalScrollBar()->maximum(); }

void LogPane::UpdateScrollBars()
{
    QScrollBar* v = verticalScrollBar();
    const auto lines = static_cast<long long>(Store().LineCount());
    v->setRange(0, static_cast<int>(std::min<long long>(INT32_MAX, std::max(0LL, lines - VisibleLines()))));
    v->setPageStep(VisibleLines());
    v->setSingleStep(1);
    const long long estimate =
        static_cast<long long>(std::min<std::uint64_t>(Store().LongestLine(), 1u << 20)) * fontMetrics().averageCharWidth();
    const long long widest = std::max<long long>(m_widest, estimate) + 2 * kMargin;
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, static_cast<int>(std::min<long long>(INT32_MAX, std::max(0LL, widest - viewport()->width()))));
    h->setPageStep(viewport()->width());
    h->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
}

void LogPane::EnsureVisible(std::uint64_t position)
{
    const auto line = static_cast<long long>(Store().LineOf(position));
    QScrollBar* v = verticalScrollBar();
    if (line < v->value())
        v->setValue(static_cast<int>(line));
    else if (line >= v->value() + VisibleLines())
        v->setValue(static_cast<int>(line - VisibleLines() + 1));
    const int x = XOf(position);
    QScrollBar* h = horizontalScrollBar();
    const int width = viewport()->width() - 2 * kMargin;
    if (x > h->maximum() + width) {
        m_widest = std::max(m_widest, x + kMargin);
        UpdateScrollBars();
    }
    if (x < h->value())
        h->setValue(std::max(0, x - width / 4));
    else if (x > h->value() + width)
        h->setValue(x - width + width / 4);
}

int LogPane::CellWidth() const { return std::max(1, fontMetrics().averageCharWidth()); }

int LogPane::XOf(std::uint64_t position) const
{
    const std::size_t line = Store().LineOf(position);
    if (m_text.LaidOutInCells(line))
        return static_cast<int>(std::min<std::uint64_t>(m_text.CellOf(position) * CellWidth(), INT32_MAX));
    const DisplayLine d = m_text.Line(line);
    return fontMetrics().horizontalAdvance(Shown(d).left(static_cast<qsizetype>(m_text.UnitOf(position))));
}

std::uint64_t LogPane::PositionInLineAtX(std::size_t line, int x) const
{
    if (m_text.LaidOutInCells(line))
        return m_text.PositionOfCell(line, static_cast<std::uint64_t>(std::max(0, x + CellWidth() / 2)) / CellWidth());
    const DisplayLine d = m_text.Line(line);
    const QString shown = Shown(d);
    const QFontMetrics fm = fontMetrics();
    // The unit boundary nearest to x: widths of prefixes grow with their length.
    std::size_t low = 0, high = d.units.size();
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        const int before = fm.horizontalAdvance(shown.left(static_cast<qsizetype>(mid - 1)));
        const int after = fm.horizontalAdvance(shown.left(static_cast<qsizetype>(mid)));
        if ((before + after) / 2 <= x)
            low = mid;
        else
            high = mid - 1;
    }
    return m_text.PositionOfUnit(line, low);
}

std::uint64_t LogPane::PositionAt(const QPoint& point) const
{
    const long long row = point.y() < 0 ? -1 : point.y() / LineHeight();
    const long long line = std::clamp<long long>(static_cast<long long>(FirstVisibleLine()) + row, 0,
                                                 static_cast<long long>(Store().LineCount()) - 1);
    return PositionInLineAtX(static_cast<std::size_t>(line), point.x() - kMargin + horizontalScrollBar()->value());
}

QRect LogPane::PositionRect(std::uint64_t position) const
{
    const long long row = static_cast<long long>(Store().LineOf(position)) - static_cast<long long>(FirstVisibleLine());
    const int x = kMargin - horizontalScrollBar()->value() + XOf(position);
    return QRect(x, static_cast<int>(row) * LineHeight(), std::max(1, fontMetrics().averageCharWidth()), LineHeight());
}

void LogPane::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    const QFontMetrics fm = fontMetrics();
    const int lineHeight = LineHeight();
    const int left = kMargin - horizontalScrollBar()->value();
    const std::size_t first = FirstVisibleLine();
    const std::size_t last = std::min(Store().LineCount(), first + static_cast<std::size_t>(VisibleLines()) + 1);
    int widest = m_widest;
    const auto xOf = [&](const QString& shown, std::size_t units) {
        return left + fm.horizontalAdvance(shown.left(static_cast<qsizetype>(units)));
    };
    for (std::size_t line = first; line < last; ++line) {
        const int top = static_cast<int>(line - first) * lineHeight;
        if (m_text.LaidOutInCells(line)) {
            PaintCells(painter, line, top);
            const std::uint64_t cells = Store().LineEnd(line) - Store().LineStart(line);
            widest = static_cast<int>(std::max<std::uint64_t>(widest, std::min<std::uint64_t>(cells * CellWidth() + 2 * kMargin, INT32_MAX)));
            continue;
        }
        const DrawnLine d = m_text.Drawn(line);
        const QString shown = Shown(d.text);
        const int width = fm.horizontalAdvance(shown);
        widest = std::max(widest, width + 2 * kMargin);
        const int baseline = top + fm.ascent();
        painter.setPen(pal.color(QPalette::Text));
        painter.drawText(left, baseline, shown);
        if (d.selectedFrom < d.selectedTo || d.lineEndSelected) {
            const int x1 = xOf(shown, d.selectedFrom);
            const int x2 = xOf(shown, d.selectedTo) + (d.lineEndSelected ? fm.averageCharWidth() : 0);
            const QRect band(x1, top, std::max(0, x2 - x1), lineHeight);
            painter.fillRect(band, pal.color(QPalette::Highlight));
            painter.save();
            painter.setClipRect(band);
            painter.setPen(pal.color(QPalette::HighlightedText));
            painter.drawText(left, baseline, shown);
            painter.restore();
        }
        if (hasFocus() && d.caretUnit != DrawnLine::kNoCaret) {
            const int x = xOf(shown, d.caretUnit);
            painter.setPen(pal.color(QPalette::Text));
            painter.drawLine(x, top, x, top + lineHeight - 1);
        }
    }
    if (widest > m_widest) {
        m_widest = widest;
        UpdateScrollBars();
    }
}

// A long line: only the cells in sight are decoded and drawn, each character at its first byte's cell.
void LogPane::PaintCells(QPainter& painter, std::size_t line, int top)
{
    const QPalette& pal = palette();
    const QFontMetrics fm = fontMetrics();
    const int cell = CellWidth();
    const int lineHeight = LineHeight();
    const auto firstCell = static_cast<std::uint64_t>(horizontalScrollBar()->value() / cell);
    const auto cells = static_cast<std::uint64_t>(viewport()->width() / cell + 2);
    const DrawnLine d = m_text.DrawnPart(line, firstCell, cells);
    const int left = kMargin - horizontalScrollBar()->value();
    const auto xOfUnit = [&](std::size_t unit) {
        const std::uint64_t offset = d.firstOffset + d.text.offsets[std::min(unit, d.text.offsets.size() - 1)];
        return left + static_cast<int>(std::min<std::uint64_t>(offset * cell, INT32_MAX / 2));
    };
    const int baseline = top + fm.ascent();
    const bool selected = d.selectedFrom < d.selectedTo || d.lineEndSelected;
    if (selected) {
        const int x1 = xOfUnit(d.selectedFrom);
        const int x2 = xOfUnit(d.selectedTo) + (d.lineEndSelected ? cell : 0);
        painter.fillRect(QRect(x1, top, std::max(0, x2 - x1), lineHeight), pal.color(QPalette::Highlight));
    }
    for (std::size_t unit = 0; unit < d.text.units.size();) {
        // A pair of surrogates is one character.
        const bool pair = d.text.units[unit] >= 0xD800 && d.text.units[unit] < 0xDC00 && unit + 1 < d.text.units.size();
        const auto length = static_cast<qsizetype>(pair ? 2 : 1);
        const bool inSelection = selected && unit >= d.selectedFrom && unit < d.selectedTo;
        painter.setPen(pal.color(inSelection ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(xOfUnit(unit), baseline, QString(reinterpret_cast<const QChar*>(d.text.units.data() + unit), length));
        unit += static_cast<std::size_t>(length);
    }
    if (hasFocus() && d.caretUnit != DrawnLine::kNoCaret) {
        const int x = xOfUnit(d.caretUnit);
        painter.setPen(pal.color(QPalette::Text));
        painter.drawLine(x, top, x, top + lineHeight - 1);
    }
}

void LogPane::resizeEvent(QResizeEvent* event)
{
    const bool follow = AtEnd();
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    if (follow)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
