#pragma once
// What screen readers and automation get of the Server Log pane through Qt's accessibility (on Linux the
// AT-SPI bus): a read-only multi-line text named "Server Log", with its text, characters, words and
// lines at an offset, the selection and the caret, read from the store line by line so that a large log
// is never copied whole (but for "the whole text", when that is what is asked). Offsets count UTF-16
// units, as Qt's text interface does.
#include <QAccessibleWidget>

class LogPane;

class LogPaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LogPaneAccessible(LogPane* pane);
    // Makes Qt ask this class for every LogPane; once per process.
    static void Install();
    // Whether assistive technology listens, so that the pane tells it of changes (counting the text in
    // UTF-16 units costs, and nobody would hear it otherwise).
    static bool Listening();

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    LogPane* Pane() const;
    // The [start, end) of the piece of the given kind that holds the offset.
    std::pair<int, int> Around(int offset, QAccessible::TextBoundaryType boundaryType) const;
    QString Answer(std::pair<int, int> piece, int* startOffset, int* endOffset) const;
};
