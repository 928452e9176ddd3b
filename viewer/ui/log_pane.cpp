#include "ui/log_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "pane/display_line.h"

namespace {
constexpr int kMargin = 3;  // pixels left of the text

QString Shown(const DisplayLine& d)
{
    return QString(reinterpret_cast<const QChar*>(d.units.data()), static_cast<qsizetype>(d.units.size()));
}

DisplayLine LineOf(const PaneStore& store, std::size_t line)
{
    return DecodeForDisplay(store.Bytes(store.LineStart(line), store.LineEnd(line)));
}
}  // namespace

LogPane::LogPane(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    UpdateScrollBars();
}

int LogPane::LineHeight() const { return std::max(1, fontMetrics().height()); }

int LogPane::VisibleLines() const { return std::max(1, viewport()->height() / LineHeight()); }

std::size_t LogPane::FirstVisibleLine() const { return static_cast<std::size_t>(verticalScrollBar()->value()); }

bool LogPane::AtEnd() const { return verticalScrollBar()->value() >= verticalScrollBar()->maximum(); }

void LogPane::UpdateScrollBars()
{
    QScrollBar* v = verticalScrollBar();
    const auto lines = static_cast<long long>(m_store.LineCount());
    v->setRange(0, static_cast<int>(std::min<long long>(INT32_MAX, std::max(0LL, lines - VisibleLines()))));
    v->setPageStep(VisibleLines());
    v->setSingleStep(1);
    const long long estimate =
        static_cast<long long>(std::min<std::uint64_t>(m_store.LongestLine(), 1u << 20)) * fontMetrics().averageCharWidth();
    const long long widest = std::max<long long>(m_widest, estimate) + 2 * kMargin;
    QScrollBar* h = horizontalScrollBar();
    h->setRange(0, static_cast<int>(std::min<long long>(INT32_MAX, std::max(0LL, widest - viewport()->width()))));
    h->setPageStep(viewport()->width());
    h->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
}

bool LogPane::AppendSystemText(std::string_view text)
{
    const bool follow = AtEnd() && !m_dragging;
    const bool kept = m_store.Append(text);
    UpdateScrollBars();
    if (follow) {
        m_anchor = m_caret = m_store.Size();
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        horizontalScrollBar()->setValue(0);
    }
    viewport()->update();
    return kept;
}

void LogPane::ClearText()
{
    m_store.Clear();
    m_anchor = m_caret = 0;
    m_widest = 0;
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void LogPane::SelectSystemRange(std::uint64_t start, std::uint64_t end)
{
    m_anchor = std::min(start, m_store.Size());
    m_caret = std::min(end, m_store.Size());
    EnsureVisible(m_anchor);
    EnsureVisible(m_caret);
    viewport()->update();
}

void LogPane::RemoveSelection()
{
    m_anchor = m_caret;
    EnsureVisible(m_caret);
    viewport()->update();
}

std::pair<std::uint64_t, std::uint64_t> LogPane::Selection() const
{
    return {std::min(m_anchor, m_caret), std::max(m_anchor, m_caret)};
}

std::string LogPane::SelectedBytes() const
{
    const auto [start, end] = Selection();
    return m_store.Bytes(start, end);
}

void LogPane::Copy() const
{
    const std::string bytes = SelectedBytes();
    if (!bytes.empty())
        QApplication::clipboard()->setText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void LogPane::SelectAll()
{
    m_anchor = 0;
    m_caret = m_store.Size();
    viewport()->update();
}

void LogPane::EnsureVisible(std::uint64_t position)
{
    const auto line = static_cast<long long>(m_store.LineOf(position));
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

int LogPane::XOf(std::uint64_t position) const
{
    const std::size_t line = m_store.LineOf(position);
    const DisplayLine d = LineOf(m_store, line);
    const std::size_t unit = d.UnitAt(static_cast<std::uint32_t>(position - m_store.LineStart(line)));
    return fontMetrics().horizontalAdvance(Shown(d).left(static_cast<qsizetype>(unit)));
}

std::uint64_t LogPane::PositionInLineAtX(std::size_t line, int x) const
{
    const DisplayLine d = LineOf(m_store, line);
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
    return m_store.LineStart(line) + d.offsets[low];
}

std::uint64_t LogPane::PositionAt(const QPoint& point) const
{
    const long long row = point.y() < 0 ? -1 : point.y() / LineHeight();
    const long long line = std::clamp<long long>(static_cast<long long>(FirstVisibleLine()) + row, 0,
                                                 static_cast<long long>(m_store.LineCount()) - 1);
    return PositionInLineAtX(static_cast<std::size_t>(line), point.x() - kMargin + horizontalScrollBar()->value());
}

std::uint64_t LogPane::NextPosition(std::uint64_t position) const
{
    if (position >= m_store.Size())
        return m_store.Size();
    const std::size_t line = m_store.LineOf(position);
    if (position >= m_store.LineEnd(line))
        return line + 1 < m_store.LineCount() ? m_store.LineStart(line + 1) : m_store.Size();
    const DisplayLine d = LineOf(m_store, line);
    const std::uint32_t offset = static_cast<std::uint32_t>(position - m_store.LineStart(line));
    const auto next = std::upper_bound(d.offsets.begin(), d.offsets.end(), offset);
    return m_store.LineStart(line) + (next == d.offsets.end() ? d.offsets.back() : *next);
}

std::uint64_t LogPane::PreviousPosition(std::uint64_t position) const
{
    if (position == 0)
        return 0;
    const std::size_t line = m_store.LineOf(position);
    const std::uint64_t start = m_store.LineStart(line);
    if (position == start)
        return m_store.LineEnd(line - 1);
    const DisplayLine d = LineOf(m_store, line);
    const std::uint32_t offset = static_cast<std::uint32_t>(position - start);
    const auto previous = std::lower_bound(d.offsets.begin(), d.offsets.end(), offset);
    return start + (previous == d.offsets.begin() ? 0 : *(previous - 1));
}

void LogPane::MoveCaret(std::uint64_t position, bool extend)
{
    m_caret = std::min(position, m_store.Size());
    if (!extend)
        m_anchor = m_caret;
    EnsureVisible(m_caret);
    viewport()->update();
}

void LogPane::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const QPalette& pal = palette();
    painter.fillRect(viewport()->rect(), pal.color(QPalette::Base));
    const QFontMetrics fm = fontMetrics();
    const int lineHeight = LineHeight();
    const int left = kMargin - horizontalScrollBar()->value();
    const auto [selStart, selEnd] = Selection();
    const std::size_t first = FirstVisibleLine();
    const std::size_t last = std::min(m_store.LineCount(), first + static_cast<std::size_t>(VisibleLines()) + 1);
    int widest = m_widest;
    for (std::size_t line = first; line < last; ++line) {
        const int top = static_cast<int>(line - first) * lineHeight;
        const std::uint64_t start = m_store.LineStart(line);
        const std::uint64_t end = m_store.LineEnd(line);
        const DisplayLine d = LineOf(m_store, line);
        const QString shown = Shown(d);
        const int width = fm.horizontalAdvance(shown);
        widest = std::max(widest, width + 2 * kMargin);
        const int baseline = top + fm.ascent();
        painter.setPen(pal.color(QPalette::Text));
        painter.drawText(left, baseline, shown);
        const std::uint64_t lineBreakEnd = line + 1 < m_store.LineCount() ? m_store.LineStart(line + 1) : end;
        if (selStart < selEnd && selStart < std::max(lineBreakEnd, end + 1) && selEnd > start) {
            const auto from = d.UnitAt(static_cast<std::uint32_t>(std::max(selStart, start) - start));
            const auto to = d.UnitAt(static_cast<std::uint32_t>(std::min(selEnd, end) - start));
            const int x1 = left + fm.horizontalAdvance(shown.left(static_cast<qsizetype>(from)));
            int x2 = left + fm.horizontalAdvance(shown.left(static_cast<qsizetype>(to)));
            if (selEnd > end && lineBreakEnd > end)
                x2 += fm.averageCharWidth();  // the line break is selected too
            const QRect band(x1, top, std::max(0, x2 - x1), lineHeight);
            painter.fillRect(band, pal.color(QPalette::Highlight));
            painter.save();
            painter.setClipRect(band);
            painter.setPen(pal.color(QPalette::HighlightedText));
            painter.drawText(left, baseline, shown);
            painter.restore();
        }
        if (hasFocus() && m_store.LineOf(m_caret) == line) {
            const int x = left + fm.horizontalAdvance(
                                     shown.left(static_cast<qsizetype>(d.UnitAt(static_cast<std::uint32_t>(m_caret - start)))));
            painter.setPen(pal.color(QPalette::Text));
            painter.drawLine(x, top, x, top + lineHeight - 1);
        }
    }
    if (widest > m_widest) {
        m_widest = widest;
        UpdateScrollBars();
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

void LogPane::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    const std::size_t line = m_store.LineOf(m_caret);
    const auto moveLines = [&](long long by) {
        const long long target = std::clamp<long long>(static_cast<long long>(line) + by, 0,
                                                       static_cast<long long>(m_store.LineCount()) - 1);
        MoveCaret(PositionInLineAtX(static_cast<std::size_t>(target), XOf(m_caret)), extend);
    };
    switch (event->key()) {
    case Qt::Key_Left:
        MoveCaret(PreviousPosition(m_caret), extend);
        break;
    case Qt::Key_Right:
        MoveCaret(NextPosition(m_caret), extend);
        break;
    case Qt::Key_Up:
        moveLines(-1);
        break;
    case Qt::Key_Down:
        moveLines(1);
        break;
    case Qt::Key_PageUp:
        moveLines(-VisibleLines());
        break;
    case Qt::Key_PageDown:
        moveLines(VisibleLines());
        break;
    case Qt::Key_Home:
        MoveCaret(control ? 0 : m_store.LineStart(line), extend);
        break;
    case Qt::Key_End:
        MoveCaret(control ? m_store.Size() : m_store.LineEnd(line), extend);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void LogPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    m_caret = PositionAt(event->position().toPoint());
    if (!extend)
        m_anchor = m_caret;
    viewport()->update();
}

void LogPane::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    // Dragging past the top or bottom edge scrolls a line at a time.
    const QPoint point = event->position().toPoint();
    if (point.y() < 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
    else if (point.y() >= viewport()->height())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
    m_caret = PositionAt(point);
    viewport()->update();
}

void LogPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void LogPane::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction("&Copy", [this] { Copy(); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(Selection().first != Selection().second);
    menu.addSeparator();
    QAction* all = menu.addAction("Select &All", [this] { SelectAll(); });
    all->setShortcut(QKeySequence::SelectAll);
    menu.exec(event->globalPos());
}

void LogPane::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LogPane::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
