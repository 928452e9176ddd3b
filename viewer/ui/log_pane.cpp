#include "ui/log_pane.h"

#include <QAccessible>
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
#include "pane/utf16_text.h"
#include "ui/log_pane_accessible.h"

namespace {
constexpr int kMargin = 3;  // pixels left of the text

QString Shown(const DisplayLine& d)
{
    return QString(reinterpret_cast<const QChar*>(d.units.data()), static_cast<qsizetype>(d.units.size()));
}
}  // namespace

LogPane::LogPane(QWidget* parent) : QAbstractScrollArea(parent)
{
    LogPaneAccessible::Install();
    setAccessibleName("Server Log");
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

bool LogPane::AppendSystemText(std::string_view text)
{
    const bool follow = PaneText::Follows(AtEnd(), m_dragging);
    // Counted only while assistive technology listens: the offset where the new text goes.
    const bool told = LogPaneAccessible::Listening();
    const std::uint64_t before = told ? m_text.Utf16Size() : 0;
    const bool kept = m_text.Append(text, follow);
    if (told && kept) {
        std::u16string units;
        AppendUtf16(text, units);
        QAccessibleTextInsertEvent inserted(this, static_cast<int>(std::min<std::uint64_t>(before, INT32_MAX)),
                                            QString(reinterpret_cast<const QChar*>(units.data()),
                                                    static_cast<qsizetype>(units.size())));
        QAccessible::updateAccessibility(&inserted);
        if (follow)
            NotifyCaretAndSelection();
    }
    UpdateScrollBars();
    if (follow) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        horizontalScrollBar()->setValue(0);
    }
    viewport()->update();
    return kept;
}

void LogPane::ClearText()
{
    if (LogPaneAccessible::Listening()) {
        QAccessibleTextUpdateEvent cleared(this, 0, QString(), QString());
        QAccessible::updateAccessibility(&cleared);
    }
    m_text.Clear();
    m_widest = 0;
    UpdateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void LogPane::SelectSystemRange(std::uint64_t start, std::uint64_t end)
{
    m_text.Select(start, end);
    ShowRange(m_text.Anchor(), m_text.Caret());
    NotifyCaretAndSelection();
}

void LogPane::ShowRange(std::uint64_t start, std::uint64_t end)
{
    EnsureVisible(start);
    EnsureVisible(end);
    viewport()->update();
}

QRect LogPane::PositionRect(std::uint64_t position) const
{
    const long long row = static_cast<long long>(Store().LineOf(position)) - static_cast<long long>(FirstVisibleLine());
    const int x = kMargin - horizontalScrollBar()->value() + XOf(position);
    return QRect(x, static_cast<int>(row) * LineHeight(), std::max(1, fontMetrics().averageCharWidth()), LineHeight());
}

void LogPane::NotifyCaretAndSelection()
{
    if (!LogPaneAccessible::Listening())
        return;
    QAccessibleTextCursorEvent caret(this, static_cast<int>(std::min<std::uint64_t>(m_text.Utf16UnitOf(m_text.Caret()), INT32_MAX)));
    QAccessible::updateAccessibility(&caret);
    const auto [start, end] = m_text.Selection();
    QAccessibleTextSelectionEvent selection(this, static_cast<int>(std::min<std::uint64_t>(m_text.Utf16UnitOf(start), INT32_MAX)),
                                            static_cast<int>(std::min<std::uint64_t>(m_text.Utf16UnitOf(end), INT32_MAX)));
    QAccessible::updateAccessibility(&selection);
}

void LogPane::RemoveSelection()
{
    m_text.RemoveSelection();
    EnsureVisible(m_text.Caret());
    viewport()->update();
    NotifyCaretAndSelection();
}

void LogPane::Copy() const
{
    const std::string bytes = SelectedBytes();
    if (!bytes.empty())
        QApplication::clipboard()->setText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void LogPane::SelectAll()
{
    m_text.SelectAll();
    viewport()->update();
    NotifyCaretAndSelection();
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

int LogPane::XOf(std::uint64_t position) const
{
    const DisplayLine d = m_text.Line(Store().LineOf(position));
    return fontMetrics().horizontalAdvance(Shown(d).left(static_cast<qsizetype>(m_text.UnitOf(position))));
}

std::uint64_t LogPane::PositionInLineAtX(std::size_t line, int x) const
{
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

void LogPane::MoveCaret(std::uint64_t position, bool extend)
{
    m_text.MoveCaret(position, extend);
    EnsureVisible(m_text.Caret());
    viewport()->update();
    NotifyCaretAndSelection();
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
    using Key = PaneText::CaretKey;
    Key key;
    switch (event->key()) {
    case Qt::Key_Left: key = Key::kLeft; break;
    case Qt::Key_Right: key = Key::kRight; break;
    case Qt::Key_Up: key = Key::kUp; break;
    case Qt::Key_Down: key = Key::kDown; break;
    case Qt::Key_PageUp: key = Key::kPageUp; break;
    case Qt::Key_PageDown: key = Key::kPageDown; break;
    case Qt::Key_Home: key = Key::kHome; break;
    case Qt::Key_End: key = Key::kEnd; break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const std::uint64_t to = m_text.KeyTarget(key, (event->modifiers() & Qt::ControlModifier) != 0,
                                              static_cast<std::size_t>(VisibleLines()), XOf(m_text.Caret()),
                                              [this](std::size_t line, int x) { return PositionInLineAtX(line, x); });
    MoveCaret(to, (event->modifiers() & Qt::ShiftModifier) != 0);
}

void LogPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_text.MoveCaret(PositionAt(event->position().toPoint()), (event->modifiers() & Qt::ShiftModifier) != 0);
    viewport()->update();
    NotifyCaretAndSelection();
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
    m_text.MoveCaret(PositionAt(point), true);
    viewport()->update();
    NotifyCaretAndSelection();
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
    copy->setEnabled(m_text.HasSelection());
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
