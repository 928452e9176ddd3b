#include "ui/log_pane.h"

#include <QTextBlock>
#include <QTextCursor>

#include "ui/pane_text.h"

namespace {
// Qt holds a line break as one character: CR LF becomes LF on the way in. Bytes that are not UTF-8
// show as replacement characters.
QString FromSystemText(const std::string& text)
{
    std::string lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lf += text[i];
    return QString::fromUtf8(lf.data(), static_cast<qsizetype>(lf.size()));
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
    // The raw text keeps every character (plain text would turn no-break spaces into blanks); blocks
    // are separated by the paragraph separator.
    const QByteArray utf8 = document()->toRawText().toUtf8();
    std::string text;
    text.reserve(static_cast<std::size_t>(utf8.size()) + static_cast<std::size_t>(document()->blockCount()));
    static const char kParagraph[] = "\xE2\x80\xA9";
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (i + 2 < utf8.size() && utf8[i] == kParagraph[0] && utf8[i + 1] == kParagraph[1] &&
            utf8[i + 2] == kParagraph[2]) {
            text += "\r\n";
            i += 2;
        } else {
            text += utf8[i];
        }
    }
    return text;
}

void LogPane::ClearText() { setPlainText(QString()); }

void LogPane::SelectSystemRange(const std::string& text, std::size_t start, std::size_t end)
{
    QTextCursor c(document());
    c.setPosition(PanePosition(text, start));
    c.setPosition(PanePosition(text, end), QTextCursor::KeepAnchor);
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
