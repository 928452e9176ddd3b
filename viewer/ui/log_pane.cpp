#include "ui/log_pane.h"

#include <QTextBlock>
#include <QTextCursor>


#include "ui/pane_text.h"

namespace {
// Qt holds a line break as one character: CR LF becomes LF on the way in.
QString FromSystemText(const std::string& text)
{
    const std::u16string units = PaneUnits(text);
    return QString(reinterpret_cast<const QChar*>(units.data()), static_cast<qsizetype>(units.size()));
}
}  // namespace

LogPane::LogPane(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);  // the pane scrolls horizontally
    setUndoRedoEnabled(false);                // an undo history of the whole log would only grow
}

void LogPane::AppendSystemText(const std::string& text)
{
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(FromSystemText(text));
    setTextCursor(end);
    ensureCursorVisible();
}

std::string LogPane::SystemText() const
{
    // The raw text keeps every character (plain text would turn no-break spaces into blanks); its
    // blocks are separated by the paragraph separator, which is the system's CR LF.
    const QString raw = document()->toRawText();
    return SystemTextOfUnits(reinterpret_cast<const char16_t*>(raw.utf16()), static_cast<std::size_t>(raw.size()));
}

void LogPane::ClearText() { setPlainText(QString()); }

void LogPane::SelectSystemRange(const std::string& text, std::size_t start, std::size_t end)
{
    const int first = PanePosition(text, start);
    QTextCursor c(document());
    c.setPosition(first);
    c.setPosition(first + PanePosition(text.substr(start, end - start), end - start), QTextCursor::KeepAnchor);
    setTextCursor(c);
    ensureCursorVisible();
}

void LogPane::RemoveSelection()
{
    QTextCursor c = textCursor();
    c.clearSelection();
    setTextCursor(c);
    ensureCursorVisible();
}
