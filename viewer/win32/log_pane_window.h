#pragma once
// The Server Log pane on Win32: a window class of our own that draws the pane's store, only the lines
// in sight, so its cost never grows with the log. Positions are the store's byte positions (CR and LF
// count). It follows the end while scrolled to the end; scrolled elsewhere it stays where the user put
// it. Read-only: the mouse and the caret keys (with Shift) select, Ctrl+C and the context menu copy, Ctrl+A
// selects all. It answers WM_GETTEXT, WM_GETTEXTLENGTH, EM_GETSEL and EM_SETSEL as an edit control does,
// so that screen readers and automation can read it.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "pane/pane_text.h"
#include "pane/pane_view.h"

class SkinColours;

class LogPaneWindow : public PaneView {
public:
    // Registers the window class (once per process); false when Windows refused it.
    static bool Register(HINSTANCE instance);
    // The pane a window of the class holds; null for any other window.
    static LogPaneWindow* Of(HWND window);

    const LogBytes& Store() const override { return m_text.Store(); }
    // False when memory ran out (nothing is kept).
    bool AppendSystemText(std::string_view text);
    bool AppendBorrowedText(const char* bytes, std::size_t size, std::shared_ptr<const void> owner) override;
    void ClearText() override;
    void SetFilter(const std::string& filter, bool matchCase) override;
    DWORD KeepOnDisk(const std::string& folder) override { return m_text.KeepOnDisk(folder); }
    std::vector<StoreNotice> TakeStoreNotices() override { return m_text.TakeNotices(); }
    bool EndsInsideLine() const override { return m_text.EndsInsideLine(); }
    // Selects [start, end) and scrolls it into view; the caret is at end.
    void SelectSystemRange(std::uint64_t start, std::uint64_t end) override;
    void RemoveSelection() override;
    std::pair<std::uint64_t, std::uint64_t> Selection() const { return m_text.Selection(); }
    std::string SelectedBytes() const { return m_text.SelectedBytes(); }
    std::uint64_t Caret() const { return m_text.Caret(); }
    const PaneText& Text() const { return m_text; }
    void Copy() const;
    void SelectAll();
    bool AtEnd() const;
    std::size_t FirstVisibleLine() const { return m_firstLine; }
    // The skin's colours (null: the system's); the skin outlives the pane.
    void SetColours(const SkinColours* skin) { m_skin = skin; }

private:
    explicit LogPaneWindow(HWND window) : m_window(window) {}
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    // Adds to the text with add(follow), then scrolls as an append does.
    bool AddText(const std::function<bool(bool follow)>& add);
    void Paint();
    int LineHeight() const;
    int CellWidth() const;  // of a long line's cells (see PaneText::LaidOutInCells)
    // A long line: only the cells in sight decoded and drawn, each character at its first byte's cell.
    void PaintCells(HDC dc, std::size_t line, int y, bool focused, COLORREF text, COLORREF selectedText,
                    HBRUSH selectedBrush, HBRUSH caretBrush);
    int VisibleLines() const;
    void UpdateScrollBars();
    void ScrollToLine(std::size_t line);
    void EnsureVisible(std::uint64_t position);
    void OnVScroll(int request);
    void OnHScroll(int request);
    void MoveCaret(std::uint64_t position, bool extend);
    void OnKey(WPARAM key);
    void OnContextMenu(int x, int y);
    LRESULT OnTextMessage(UINT message, WPARAM wParam, LPARAM lParam);
    std::uint64_t PositionAt(int x, int y) const;
    std::uint64_t PositionInLineAtX(std::size_t line, int x) const;
    int XOf(std::uint64_t position) const;
    // The text as UTF-16, as an edit control gives it; the selection's ends in its units.
    std::u16string WholeText() const;
    std::uint64_t UnitsBefore(std::uint64_t position) const;
    std::uint64_t PositionOfTextUnit(std::uint64_t unit) const;
    int TextWidth(const std::u16string& units, std::size_t count) const;

    HWND m_window;
    HFONT m_font = nullptr;  // the dialog's; not ours to delete
    const SkinColours* m_skin = nullptr;
    PaneText m_text;
    std::size_t m_firstLine = 0;
    int m_xOffset = 0;
    int m_widest = 0;  // the widest line drawn so far, in pixels
    int m_visibleLines = 1;  // as of the last layout: whether the view was at the end before a resize
    bool m_dragging = false;
};
