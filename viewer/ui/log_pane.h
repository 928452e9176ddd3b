#pragma once
// The Server Log pane: a read-only view of the log's store that draws only the lines in sight, so its
// cost never grows with the log. Positions are the store's byte positions (CR and LF count). The view
// follows the end while it is scrolled to the end; scrolled elsewhere, it stays where the user put it.
#include <QAbstractScrollArea>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "pane/pane_text.h"
#include "pane/pane_view.h"

class QPainter;
class QString;

class LogPane : public QAbstractScrollArea, public PaneView {
public:
    explicit LogPane(QWidget* parent);

    const LogBytes& Store() const override { return m_text.Store(); }
    // Adds text at the end. When the view was at the end (and no mouse selection is under way) the
    // selection goes, the caret moves to the end and the view with it. False when memory ran out.
    bool AppendSystemText(std::string_view text);
    bool AppendBorrowedText(const char* bytes, std::size_t size, std::shared_ptr<const void> owner) override;
    std::string SystemText() const { return m_text.Store().Text(); }
    void ClearText() override;
    void SetFilter(const std::string& filter, bool matchCase) override;
    DWORD KeepOnDisk(const std::string& folder) override { return m_text.KeepOnDisk(folder); }
    std::vector<StoreNotice> TakeStoreNotices() override { return m_text.TakeNotices(); }
    bool EndsInsideLine() const override { return m_text.EndsInsideLine(); }

    // Selects [start, end) and scrolls it into view; the caret is at end.
    void SelectSystemRange(std::uint64_t start, std::uint64_t end) override;
    // Removes the selection (the caret stays) and scrolls the caret into view.
    void RemoveSelection() override;
    std::pair<std::uint64_t, std::uint64_t> Selection() const { return m_text.Selection(); }
    std::uint64_t Caret() const { return m_text.Caret(); }
    std::string SelectedBytes() const { return m_text.SelectedBytes(); }
    void Copy() const;
    void SelectAll();
    bool AtEnd() const;
    std::size_t FirstVisibleLine() const;

    // For the accessible interface: the model, the caret placed, a position's box in the viewport, the
    // position at a viewport point, and a range scrolled into view.
    const PaneText& Text() const { return m_text; }
    void PlaceCaret(std::uint64_t position) { MoveCaret(position, false); }
    QRect PositionRect(std::uint64_t position) const;
    std::uint64_t PositionAtPoint(const QPoint& point) const { return PositionAt(point); }
    void ShowRange(std::uint64_t start, std::uint64_t end);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    static constexpr int kMargin = 3;  // pixels left of the text
    // Adds to the text with add(follow), then tells, scrolls and repaints as an append does.
    bool AddText(const std::function<bool(bool follow)>& add);
    int LineHeight() const;
    int CellWidth() const;  // of a long line's cells (see PaneText::LaidOutInCells)
    void PaintCells(QPainter& painter, std::size_t line, int top);
    int VisibleLines() const;
    void UpdateScrollBars();
    void EnsureVisible(std::uint64_t position);
    // The caret moves; with extend the anchor stays, so the selection grows or shrinks.
    void MoveCaret(std::uint64_t position, bool extend);
    std::uint64_t PositionAt(const QPoint& point) const;
    // The x of a position in its line, in content pixels (before horizontal scrolling).
    int XOf(std::uint64_t position) const;
    std::uint64_t PositionInLineAtX(std::size_t line, int x) const;
    // Tells assistive technology where the caret and the selection are now.
    void NotifyCaretAndSelection();

    PaneText m_text;
    bool m_dragging = false;
    int m_widest = 0;  // the widest line drawn so far, in pixels
};
