#include "ui/log_pane.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

#include "pane/utf16_text.h"
#include "ui/log_pane_accessible.h"

LogPane::LogPane(QWidget* parent) : QAbstractScrollArea(parent)
{
    LogPaneAccessible::Install();
    m_text.SetUtf16Convention(Utf16Convention::kDesktop);
    setAccessibleName("Server Log");
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    UpdateScrollBars();
}

bool LogPane::AppendSystemText(std::string_view text)
{
    return AddText([&](bool follow) { return m_text.Append(text, follow); });
}

bool LogPane::AppendBorrowedText(const char* bytes, std::size_t size, std::shared_ptr<const void> owner)
{
    return AddText([&](bool follow) { return m_text.AppendBorrowed(bytes, size, std::move(owner), follow); });
}

bool LogPane::AddText(const std::function<bool(bool follow)>& add)
{
    const bool follow = PaneText::Follows(AtEnd(), m_dragging);
    // Counted only while assistive technology listens: the offset where the new text goes.
    const bool told = LogPaneAccessible::Listening();
    const std::uint64_t before = told ? m_text.Utf16Size() : 0;
    const std::uint64_t shownBefore = m_text.Size();
    const bool kept = add(follow);
    if (told && kept) {
        // What the pane shows of it: all of it, or the lines a filter keeps.
        const std::u16string units = m_text.Utf16Text(shownBefore, m_text.Size());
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

void LogPane::SetFilter(const std::string& filter, bool matchCase)
{
    const std::size_t top = m_text.SourceLine(FirstVisibleLine());
    m_text.SetFilter(filter, matchCase);
    if (LogPaneAccessible::Listening()) {
        QAccessibleTextUpdateEvent changed(this, 0, QString(), QString());
        QAccessible::updateAccessibility(&changed);
    }
    m_widest = 0;
    UpdateScrollBars();
    verticalScrollBar()->setValue(static_cast<int>(std::min<std::size_t>(m_text.ShownLineFrom(top), INT32_MAX)));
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

void LogPane::MoveCaret(std::uint64_t position, bool extend)
{
    m_text.MoveCaret(position, extend);
    EnsureVisible(m_text.Caret());
    viewport()->update();
    NotifyCaretAndSelection();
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
