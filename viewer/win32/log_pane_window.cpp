#include "win32/log_pane_window.h"

#include <algorithm>
#include <vector>

#include "pane/display_line.h"
#include "win32/dialog_memory.h"
#include "win32/skin_colours.h"

namespace {
// A device context of the pane with its font selected, for measuring.
class PaneDC {
public:
    PaneDC(HWND window, HFONT font) : m_window(window), m_dc(GetDC(window))
    {
        if (font != nullptr)
            m_old = SelectObject(m_dc, font);
    }
    ~PaneDC()
    {
        if (m_old != nullptr)
            SelectObject(m_dc, m_old);
        ReleaseDC(m_window, m_dc);
    }
    PaneDC(const PaneDC&) = delete;
    PaneDC& operator=(const PaneDC&) = delete;
    HDC Get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

const wchar_t* Units(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// The x where each unit of the line ends, in pixels from the line's start.
std::vector<int> UnitEnds(HDC dc, const std::u16string& units)
{
    std::vector<int> ends(units.size());
    if (units.empty())
        return ends;
    SIZE size{};
    GetTextExtentExPointW(dc, Units(units), static_cast<int>(units.size()), 0, nullptr, ends.data(), &size);
    return ends;
}
}  // namespace

bool LogPaneWindow::Register(HINSTANCE instance)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &LogPaneWindow::WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
    wc.lpszClassName = kLogPaneClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

LogPaneWindow* LogPaneWindow::Of(HWND window)
{
    wchar_t name[64] = {};
    if (window == nullptr || GetClassNameW(window, name, 64) == 0 || lstrcmpW(name, kLogPaneClass) != 0)
        return nullptr;
    return reinterpret_cast<LogPaneWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK LogPaneWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new LogPaneWindow(window)));
    auto* pane = reinterpret_cast<LogPaneWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (pane == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete pane;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return pane->Handle(message, wParam, lParam);
}

LRESULT LogPaneWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETFONT:
        m_font = reinterpret_cast<HFONT>(wParam);
        m_widest = 0;
        UpdateScrollBars();
        if (LOWORD(lParam))
            InvalidateRect(m_window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m_font);
    case WM_ERASEBKGND:
        return 1;  // the paint fills every pixel
    case WM_PAINT:
        Paint();
        return 0;
    case WM_SIZE:
        UpdateScrollBars();
        return 0;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam));
        return 0;
    case WM_HSCROLL:
        OnHScroll(LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        const int lines = -GET_WHEEL_DELTA_WPARAM(wParam) * 3 / WHEEL_DELTA;
        const long long to = static_cast<long long>(m_firstLine) + lines;
        ScrollToLine(static_cast<std::size_t>(std::max(0LL, to)));
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(m_window, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(m_window);
        SetCapture(m_window);
        m_dragging = true;
        MoveCaret(PositionAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))),
                  (wParam & MK_SHIFT) != 0);
        return 0;
    case WM_MOUSEMOVE:
        if (m_dragging)
            MoveCaret(PositionAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))), true);
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (m_dragging) {
            m_dragging = false;
            if (message == WM_LBUTTONUP)
                ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN: {
        const bool control = GetKeyState(VK_CONTROL) < 0;
        if (control && wParam == 'C') {
            Copy();
        } else if (control && wParam == 'A') {
            SelectAll();
        } else {
            const int request = wParam == VK_PRIOR ? SB_PAGEUP : wParam == VK_NEXT ? SB_PAGEDOWN : wParam == VK_UP ? SB_LINEUP
                                : wParam == VK_DOWN ? SB_LINEDOWN : wParam == VK_HOME ? SB_TOP : wParam == VK_END ? SB_BOTTOM : -1;
            if (request >= 0)
                OnVScroll(request);
        }
        return 0;
    }
    default:
        return DefWindowProcW(m_window, message, wParam, lParam);
    }
}

int LogPaneWindow::LineHeight() const
{
    PaneDC dc(m_window, m_font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    return std::max(1, static_cast<int>(metrics.tmHeight));
}

int LogPaneWindow::VisibleLines() const
{
    RECT client{};
    GetClientRect(m_window, &client);
    return std::max(1, static_cast<int>(client.bottom / LineHeight()));
}

bool LogPaneWindow::AtEnd() const { return m_firstLine + VisibleLines() >= m_store.LineCount(); }

void LogPaneWindow::UpdateScrollBars()
{
    const int visible = VisibleLines();
    const std::size_t lines = m_store.LineCount();
    const std::size_t lastFirst = lines > static_cast<std::size_t>(visible) ? lines - visible : 0;
    m_firstLine = std::min(m_firstLine, lastFirst);
    SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE | SIF_POS, 0, static_cast<int>(lines) - 1, static_cast<UINT>(visible),
                 static_cast<int>(m_firstLine), 0};
    SetScrollInfo(m_window, SB_VERT, &v, TRUE);
    RECT client{};
    GetClientRect(m_window, &client);
    m_xOffset = std::max(0, std::min(m_xOffset, m_widest - static_cast<int>(client.right)));
    SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE | SIF_POS, 0, m_widest, static_cast<UINT>(client.right + 1), m_xOffset, 0};
    SetScrollInfo(m_window, SB_HORZ, &h, TRUE);
}

void LogPaneWindow::ScrollToLine(std::size_t line)
{
    const std::size_t lines = m_store.LineCount();
    const std::size_t visible = static_cast<std::size_t>(VisibleLines());
    m_firstLine = std::min(line, lines > visible ? lines - visible : 0);
    UpdateScrollBars();
    InvalidateRect(m_window, nullptr, FALSE);
}

void LogPaneWindow::OnVScroll(int request)
{
    const std::size_t page = static_cast<std::size_t>(VisibleLines());
    std::size_t to = m_firstLine;
    switch (request) {
    case SB_LINEUP:
        to = to > 0 ? to - 1 : 0;
        break;
    case SB_LINEDOWN:
        ++to;
        break;
    case SB_PAGEUP:
        to = to > page ? to - page : 0;
        break;
    case SB_PAGEDOWN:
        to += page;
        break;
    case SB_TOP:
        to = 0;
        break;
    case SB_BOTTOM:
        to = m_store.LineCount();
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(m_window, SB_VERT, &info);
        to = static_cast<std::size_t>(std::max(0, info.nTrackPos));
        break;
    }
    default:
        return;
    }
    ScrollToLine(to);
}

void LogPaneWindow::OnHScroll(int request)
{
    RECT client{};
    GetClientRect(m_window, &client);
    int to = m_xOffset;
    if (request == SB_LINELEFT)
        to -= 16;
    else if (request == SB_LINERIGHT)
        to += 16;
    else if (request == SB_PAGELEFT)
        to -= client.right;
    else if (request == SB_PAGERIGHT)
        to += client.right;
    else if (request == SB_THUMBTRACK || request == SB_THUMBPOSITION) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(m_window, SB_HORZ, &info);
        to = info.nTrackPos;
    } else {
        return;
    }
    m_xOffset = to;
    UpdateScrollBars();
    InvalidateRect(m_window, nullptr, FALSE);
}

bool LogPaneWindow::AppendSystemText(std::string_view text)
{
    const bool follow = AtEnd() && !m_dragging;
    if (!m_store.Append(text))
        return false;
    if (follow) {
        m_anchor = m_caret = m_store.Size();
        ScrollToLine(m_store.LineCount());
    } else {
        UpdateScrollBars();
    }
    return true;
}

void LogPaneWindow::ClearText()
{
    m_store.Clear();
    m_anchor = m_caret = 0;
    m_firstLine = 0;
    m_xOffset = 0;
    m_widest = 0;
    UpdateScrollBars();
    InvalidateRect(m_window, nullptr, FALSE);
}

std::pair<std::uint64_t, std::uint64_t> LogPaneWindow::Selection() const
{
    return {std::min(m_anchor, m_caret), std::max(m_anchor, m_caret)};
}

std::string LogPaneWindow::SelectedBytes() const
{
    const auto [start, end] = Selection();
    return m_store.Bytes(start, end);
}

void LogPaneWindow::SelectSystemRange(std::uint64_t start, std::uint64_t end)
{
    m_anchor = std::min(start, m_store.Size());
    m_caret = std::min(end, m_store.Size());
    EnsureVisible(m_caret);
    EnsureVisible(m_anchor);
    InvalidateRect(m_window, nullptr, FALSE);
}

void LogPaneWindow::RemoveSelection()
{
    m_anchor = m_caret;
    EnsureVisible(m_caret);
    InvalidateRect(m_window, nullptr, FALSE);
}

void LogPaneWindow::SelectAll()
{
    m_anchor = 0;
    m_caret = m_store.Size();
    InvalidateRect(m_window, nullptr, FALSE);
}

void LogPaneWindow::MoveCaret(std::uint64_t position, bool extend)
{
    m_caret = position;
    if (!extend)
        m_anchor = position;
    EnsureVisible(position);
    InvalidateRect(m_window, nullptr, FALSE);
}

void LogPaneWindow::EnsureVisible(std::uint64_t position)
{
    const std::size_t line = m_store.LineOf(position);
    const std::size_t visible = static_cast<std::size_t>(VisibleLines());
    if (line < m_firstLine)
        m_firstLine = line;
    else if (line >= m_firstLine + visible)
        m_firstLine = line - visible + 1;
    // The column: the position's x within its line.
    const DisplayLine shown = DecodeForDisplay(m_store.Bytes(m_store.LineStart(line), m_store.LineEnd(line)));
    const std::size_t unit = shown.UnitAt(static_cast<std::uint32_t>(position - m_store.LineStart(line)));
    const int x = TextWidth(shown.units, unit);
    RECT client{};
    GetClientRect(m_window, &client);
    m_widest = std::max(m_widest, x + 1);
    if (x < m_xOffset)
        m_xOffset = x;
    else if (x >= m_xOffset + client.right)
        m_xOffset = x - client.right + 1;
    UpdateScrollBars();
}

int LogPaneWindow::TextWidth(const std::u16string& units, std::size_t count) const
{
    if (count == 0)
        return 0;
    PaneDC dc(m_window, m_font);
    SIZE size{};
    GetTextExtentPoint32W(dc.Get(), Units(units), static_cast<int>(std::min(count, units.size())), &size);
    return size.cx;
}

std::uint64_t LogPaneWindow::PositionAt(int x, int y) const
{
    if (m_store.LineCount() == 0)
        return 0;
    const long long row = y < 0 ? -1 : y / LineHeight();
    const long long wanted = static_cast<long long>(m_firstLine) + row;
    const std::size_t line = static_cast<std::size_t>(
        std::clamp<long long>(wanted, 0, static_cast<long long>(m_store.LineCount()) - 1));
    const std::uint64_t start = m_store.LineStart(line);
    const DisplayLine shown = DecodeForDisplay(m_store.Bytes(start, m_store.LineEnd(line)));
    PaneDC dc(m_window, m_font);
    const std::vector<int> ends = UnitEnds(dc.Get(), shown.units);
    const int contentX = x + m_xOffset;
    std::size_t unit = 0;
    int before = 0;
    while (unit < ends.size() && contentX > (before + ends[unit]) / 2) {
        before = ends[unit];
        ++unit;
    }
    return start + shown.offsets[unit];
}

void LogPaneWindow::Paint()
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(m_window, &ps);
    RECT client{};
    GetClientRect(m_window, &client);
    // Drawn off screen first, so that a busy log does not flicker.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max(1L, client.right), std::max(1L, client.bottom));
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    HGDIOBJ oldFont = m_font != nullptr ? SelectObject(memory, m_font) : nullptr;
    const COLORREF background = m_skin ? m_skin->PaneBackground() : GetSysColor(COLOR_WINDOW);
    const COLORREF foreground = m_skin ? m_skin->PaneText() : GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF selected = m_skin ? m_skin->SelectionBackground() : GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF selectedText = m_skin ? m_skin->SelectionText() : GetSysColor(COLOR_HIGHLIGHTTEXT);
    HBRUSH backgroundBrush = CreateSolidBrush(background);
    HBRUSH selectedBrush = CreateSolidBrush(selected);
    FillRect(memory, &client, backgroundBrush);
    SetBkMode(memory, TRANSPARENT);

    const int lineHeight = LineHeight();
    const auto [selStart, selEnd] = Selection();
    const bool focused = GetFocus() == m_window;
    const int widestBefore = m_widest;
    for (std::size_t line = m_firstLine, row = 0;
         line < m_store.LineCount() && static_cast<int>(row) * lineHeight < client.bottom; ++line, ++row) {
        const std::uint64_t start = m_store.LineStart(line), end = m_store.LineEnd(line);
        const DisplayLine shown = DecodeForDisplay(m_store.Bytes(start, end));
        const std::vector<int> ends = UnitEnds(memory, shown.units);
        const int y = static_cast<int>(row) * lineHeight;
        const int width = ends.empty() ? 0 : ends.back();
        m_widest = std::max(m_widest, width);
        SetTextColor(memory, foreground);
        TextOutW(memory, -m_xOffset, y, Units(shown.units), static_cast<int>(shown.units.size()));
        // The selected part of the line (with its line end, shown as a little room after the text).
        const std::uint64_t lineEnd = line + 1 < m_store.LineCount() ? m_store.LineStart(line + 1) : end;
        if (selStart < selEnd && selStart < std::max(lineEnd, start + 1) && selEnd > start) {
            const std::size_t from = shown.UnitAt(static_cast<std::uint32_t>(std::max(selStart, start) - start));
            const std::size_t to = shown.UnitAt(static_cast<std::uint32_t>(std::min(selEnd, end) - start));
            const int left = from == 0 ? 0 : ends[from - 1];
            int right = to == 0 ? 0 : ends[to - 1];
            if (selEnd > end && lineEnd > end)
                right += lineHeight / 2;
            RECT band{left - m_xOffset, y, right - m_xOffset, y + lineHeight};
            // Without the focus the selection stays, drawn in the text's colour on the selection's.
            FillRect(memory, &band, selectedBrush);
            SetTextColor(memory, focused ? selectedText : foreground);
            if (to > from)
                TextOutW(memory, left - m_xOffset, y, Units(shown.units) + from, static_cast<int>(to - from));
        }
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    DeleteObject(backgroundBrush);
    DeleteObject(selectedBrush);
    if (oldFont != nullptr)
        SelectObject(memory, oldFont);
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(m_window, &ps);
    if (m_widest != widestBefore)
        UpdateScrollBars();
}

void LogPaneWindow::Copy() const
{
    const std::string bytes = SelectedBytes();
    if (bytes.empty() || !OpenClipboard(m_window))
        return;
    EmptyClipboard();
    // The bytes are shown as UTF-8; a byte outside a valid sequence becomes U+FFFD, as on screen.
    const int units = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (static_cast<SIZE_T>(units) + 1) * sizeof(wchar_t))) {
        auto* text = static_cast<wchar_t*>(GlobalLock(memory));
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text, units);
        text[units] = 0;
        GlobalUnlock(memory);
        if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr)
            GlobalFree(memory);
    }
    CloseClipboard();
}
