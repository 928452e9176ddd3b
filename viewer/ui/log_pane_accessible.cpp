#include "ui/log_pane_accessible.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>
#include <string>

#include "pane/display_line.h"
#include "pane/utf16_text.h"
#include "ui/log_pane.h"

namespace {
int Clamped(std::uint64_t units) { return static_cast<int>(std::min<std::uint64_t>(units, INT_MAX)); }

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    if (auto* pane = dynamic_cast<LogPane*>(object))
        return new LogPaneAccessible(pane);
    return nullptr;
}
}  // namespace

LogPaneAccessible::LogPaneAccessible(LogPane* pane) : QAccessibleWidget(pane, QAccessible::EditableText) {}

void LogPaneAccessible::Install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&Factory);
        return true;
    }();
    (void)installed;
}

bool LogPaneAccessible::Listening() { return QAccessible::isActive(); }

LogPane* LogPaneAccessible::Pane() const { return static_cast<LogPane*>(widget()); }

QString LogPaneAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return QStringLiteral("Server Log");
    return QAccessibleWidget::text(t);
}

QAccessible::State LogPaneAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.readOnly = true;
    s.multiLine = true;
    s.selectableText = true;
    s.focusable = true;
    return s;
}

void* LogPaneAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

void LogPaneAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    const PaneText& text = Pane()->Text();
    if (selectionIndex != 0 || !text.HasSelection())
        return;
    const auto [start, end] = text.Selection();
    *startOffset = Clamped(text.Utf16UnitOf(start));
    *endOffset = Clamped(text.Utf16UnitOf(end));
}

int LogPaneAccessible::selectionCount() const { return Pane()->Text().HasSelection() ? 1 : 0; }

void LogPaneAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void LogPaneAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        Pane()->RemoveSelection();
}

void LogPaneAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0 || startOffset < 0 || endOffset < 0)
        return;
    const PaneText& text = Pane()->Text();
    Pane()->SelectSystemRange(text.PositionOfUtf16Unit(static_cast<std::uint64_t>(startOffset)),
                              text.PositionOfUtf16Unit(static_cast<std::uint64_t>(endOffset)));
}

int LogPaneAccessible::cursorPosition() const
{
    const PaneText& text = Pane()->Text();
    return Clamped(text.Utf16UnitOf(text.Caret()));
}

void LogPaneAccessible::setCursorPosition(int position)
{
    if (position >= 0)
        Pane()->PlaceCaret(Pane()->Text().PositionOfUtf16Unit(static_cast<std::uint64_t>(position)));
}

QString LogPaneAccessible::text(int startOffset, int endOffset) const
{
    const PaneText& text = Pane()->Text();
    const int size = characterCount();
    startOffset = std::clamp(startOffset, 0, size);
    endOffset = endOffset < 0 ? size : std::clamp(endOffset, startOffset, size);
    const std::uint64_t from = text.PositionOfUtf16Unit(static_cast<std::uint64_t>(startOffset));
    const std::uint64_t to = text.PositionOfUtf16Unit(static_cast<std::uint64_t>(endOffset));
    const std::u16string units = text.Utf16Text(from, to);
    // A range that starts or ends inside a surrogate pair is given by whole characters.
    return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
}

std::pair<int, int> LogPaneAccessible::Around(int offset, QAccessible::TextBoundaryType boundaryType) const
{
    const PaneText& text = Pane()->Text();
    const int size = characterCount();
    offset = std::clamp(offset, 0, size);
    if (boundaryType == QAccessible::NoBoundary)
        return {0, size};
    const std::size_t line = text.LineOfUtf16Unit(static_cast<std::uint64_t>(offset));
    const int lineStart = Clamped(text.Utf16LineStart(line));
    const int lineEnd = line + 1 < text.Store().LineCount() ? Clamped(text.Utf16LineStart(line + 1)) : size;
    switch (boundaryType) {
    case QAccessible::CharBoundary: {
        if (offset >= size)
            return {size, size};
        // The whole character: a pair of surrogates is one.
        const std::uint64_t position = text.PositionOfUtf16Unit(static_cast<std::uint64_t>(offset));
        char32_t code = 0;
        const int bytes = Utf8Sequence(text.Store().Bytes(position, position + 4), 0, code);
        return {Clamped(text.Utf16UnitOf(position)), Clamped(text.Utf16UnitOf(position + std::max(bytes, 1)))};
    }
    case QAccessible::WordBoundary: {
        const QString shown = this->text(lineStart, lineEnd);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, shown);
        finder.setPosition(offset - lineStart);
        const int start = finder.isAtBoundary() ? offset - lineStart : std::max<int>(0, static_cast<int>(finder.toPreviousBoundary()));
        finder.setPosition(offset - lineStart);
        const qsizetype next = finder.toNextBoundary();
        return {lineStart + start, next < 0 ? lineEnd : lineStart + static_cast<int>(next)};
    }
    default:  // sentences and paragraphs are lines in a log
        return {lineStart, lineEnd};
    }
}

QString LogPaneAccessible::Answer(std::pair<int, int> piece, int* startOffset, int* endOffset) const
{
    *startOffset = piece.first;
    *endOffset = piece.second;
    return piece.first < piece.second ? text(piece.first, piece.second) : QString();
}

QString LogPaneAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                        int* endOffset) const
{
    return Answer(Around(offset, boundaryType), startOffset, endOffset);
}

QString LogPaneAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                            int* endOffset) const
{
    const auto at = Around(offset, boundaryType);
    if (at.first == 0 || boundaryType == QAccessible::NoBoundary)
        return Answer({0, 0}, startOffset, endOffset);
    return Answer(Around(at.first - 1, boundaryType), startOffset, endOffset);
}

QString LogPaneAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                           int* endOffset) const
{
    const auto at = Around(offset, boundaryType);
    const int size = characterCount();
    if (at.second >= size || boundaryType == QAccessible::NoBoundary)
        return Answer({size, size}, startOffset, endOffset);
    return Answer(Around(at.second, boundaryType), startOffset, endOffset);
}

int LogPaneAccessible::characterCount() const { return Clamped(Pane()->Text().Utf16Size()); }

QRect LogPaneAccessible::characterRect(int offset) const
{
    const QRect r = Pane()->PositionRect(Pane()->Text().PositionOfUtf16Unit(static_cast<std::uint64_t>(std::max(0, offset))));
    return QRect(Pane()->viewport()->mapToGlobal(r.topLeft()), r.size());
}

int LogPaneAccessible::offsetAtPoint(const QPoint& point) const
{
    const QPoint local = Pane()->viewport()->mapFromGlobal(point);
    if (!Pane()->viewport()->rect().contains(local))
        return -1;
    return Clamped(Pane()->Text().Utf16UnitOf(Pane()->PositionAtPoint(local)));
}

void LogPaneAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    const PaneText& text = Pane()->Text();
    Pane()->ShowRange(text.PositionOfUtf16Unit(static_cast<std::uint64_t>(std::max(0, startIndex))),
                      text.PositionOfUtf16Unit(static_cast<std::uint64_t>(std::max(0, endIndex))));
}

QString LogPaneAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}
