#pragma once
// The Server Log pane: a plain-text box whose text the rest of the viewer sees as the system's text
// (UTF-8 bytes, CR LF line ends), converted only here, at the pane's edge.
#include <QPlainTextEdit>

#include <cstddef>
#include <string>

class LogPane : public QPlainTextEdit {
public:
    explicit LogPane(QWidget* parent);

    // Appends at the end in one edit, puts the caret at the end and scrolls to it; the rest of the
    // text, user edits included, is left as it is.
    void AppendSystemText(const std::string& text);
    std::string SystemText() const;
    void ClearText();
    // Selects [start, end) of text, which is SystemText(), and scrolls it into view.
    void SelectSystemRange(const std::string& text, std::size_t start, std::size_t end);
    // Removes the selection (the caret stays) and scrolls the caret into view.
    void RemoveSelection();
};
