#include "ui/log_pane.h"

#include <QTextBlock>
#include <QTextCursor>

#include <cstring>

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
    // The raw text keeps every character (plain text would turn no-break spaces into blanks); its
    // blocks are separated by the paragraph separator (UTF-8 E2 80 A9), which is the system's CR LF.
    const QByteArray utf8 = document()->toRawText().toUtf8();
    const char* data = utf8.constData();
    const std::size_t size = static_cast<std::size_t>(utf8.size());
    std::string text;
    text.reserve(size);
    std::size_t done = 0;
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\xE2', size - (p - data)))) != nullptr;) {
        const std::size_t at = static_cast<std::size_t>(p - data);
        if (at + 2 < size && data[at + 1] == '\x80' && data[at + 2] == '\xA9') {
            text.append(data + done, at - done);
            text += "\r\n";
            done = at + 3;
        }
        p = data + at + 1;
    }
    text.append(data + done, size - done);
    return text;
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
