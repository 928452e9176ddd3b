#include "win32/log_pane_window.h"

#include <algorithm>
#include <vector>

#include "pane/display_line.h"
#include "pane/utf16_text.h"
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
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;  // a new size shows no stale rows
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
    case WM_SIZE: {
        // Judged by the rows shown before the change: a smaller window must not stop following.
        const bool follow = m_firstLine + static_cast<std::size_t>(m_visibleLines) >= Store().LineCount();
        UpdateScrollBars();
        if (follow)
            ScrollToLine(Store().LineCount());
        InvalidateRect(m_window, nullptr, FALSE);
        return 0;
    }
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
    case WM_KEYDOWN:
        OnKey(wParam);
        return 0;
    case WM_CONTEXTMENU:
        OnContextMenu(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    // As an edit control answers them: the text and the selection in UTF-16 units.
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(std::min<std::uint64_t>(m_text.Utf16Size(), INT32_MAX));
    case WM_GETTEXT: {
        if (wParam == 0 || lParam == 0)
            return 0;
        const std::u16string text = WholeText();
        const std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
        auto* out = reinterpret_cast<wchar_t*>(lParam);
        std::copy_n(text.data(), n, reinterpret_cast<char16_t*>(out));
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case EM_GETSEL: {
        const auto [start, end] = Selection();
        const std::uint64_t from = UnitsBefore(start), to = UnitsBefore(end);
        if (wParam != 0)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(std::min<std::uint64_t>(from, UINT32_MAX));
        if (lParam != 0)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(std::min<std::uint64_t>(to, UINT32_MAX));
        return to > 0xFFFF ? -1 : MAKELRESULT(from, to);
    }
    case EM_SETSEL: {
        // -1 as the start removes the selection; -1 (or any negative) as the end means the text's end.
        const auto start = static_cast<long long>(static_cast<int>(wParam));
        const auto end = static_cast<long long>(static_cast<int>(lParam));
        if (start == -1) {
            RemoveSelection();
            return 0;
        }
        const std::uint64_t size = Store().Size();
        const std::uint64_t from = start < 0 ? size : PositionOfTextUnit(static_cast<std::uint64_t>(start));
        const std::uint64_t to = end < 0 ? size : PositionOfTextUnit(static_cast<std::uint64_t>(end));
        SelectSystemRange(from, to);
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

bool LogPaneWindow::AtEnd() const { return m_firstLine + VisibleLines() >= Store().LineCount(); }

void LogPaneWindow::UpdateScrollBars()
{
    const int visible = VisibleLines();
    m_visibleLines = visible;
    const std::size_t lines = Store().LineCount();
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
    const std::size_t lines = Store().LineCount();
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
        to = Store().LineCount();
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
    const bool follow = PaneText::Follows(AtEnd(), m_dragging);
    if (!m_text.Append(text, follow))
        return false;
    if (follow) {
        ScrollToLine(Store().LineCount());
    } else {
        UpdateScrollBars();
    }
    return true;
}

void LogPaneWindow::ClearText()
{
    m_text.Clear();
    m_firstLine = 0;
    m_xOffset = 0;
    m_widest = 0;
    UpdateScrollBars();
    InvalidateRect(m_window, nullptr, FALSE);
}

void LogPaneWindow::SelectSystemRange(std::uint64_t start, std::uint64_t end)
{
    m_text.Select(start, end);
    EnsureVisible(m_text.Caret());
    EnsureVisible(m_text.Anchor());
    InvalidateRect(m_window, nullptr, FALSE);
}

void LogPaneWindow::RemoveSelection()
{
    m_text.RemoveSelection();
    EnsureVisible(m_text.Caret());
    InvalidateRect(m_window, nullptr, FALSE);
}

void LogPaneWindow::SelectAll()
{
    m_text.SelectAll();
    InvalidateRect(m_window, nullptr, FALSE);
}

void LogPaneWindow::MoveCaret(std::uint64_t position, bool extend)
{
    m_text.MoveCaret(position, extend);
    EnsureVisible(m_text.Caret());
    InvalidateRect(m_window, nullptr, FALSE);
}

// The caret keys as in the Qt pane: by character, line, page, line's and text's ends; Shift selects.
void LogPaneWindow::OnKey(WPARAM key)
{
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool extend = GetKeyState(VK_SHIFT) < 0;
    if (control && key == 'C') {
        Copy();
        return;
    }
    if (control && key == 'A') {
        SelectAll();
        return;
    }
    using Key = PaneText::CaretKey;
    Key target;
    switch (key) {
    case VK_LEFT: target = Key::kLeft; break;
    case VK_RIGHT: target = Key::kRight; break;
    case VK_UP: target = Key::kUp; break;
    case VK_DOWN: target = Key::kDown; break;
    case VK_PRIOR: target = Key::kPageUp; break;
    case VK_NEXT: target = Key::kPageDown; break;
    case VK_HOME: target = Key::kHome; break;
    case VK_END: target = Key::kEnd; break;
    default: return;
    }
    MoveCaret(m_text.KeyTarget(target, control, static_cast<std::size_t>(VisibleLines()), XOf(m_text.Caret()),
                               [this](std::size_t line, int x) { return PositionInLineAtX(line, x); }),
              extend);
}

void LogPaneWindow::OnContextMenu(int x, int y)
{
    if (x == -1 && y == -1) {  // from the keyboard: at the caret
        POINT at{XOf(m_text.Caret()) - m_xOffset,
                 static_cast<int>(Store().LineOf(m_text.Caret()) - std::min(m_firstLine, Store().LineOf(m_text.Caret()))) *
                     LineHeight()};
        ClientToScreen(m_window, &at);
        x = at.x;
        y = at.y;
    }
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr)
        return;
    enum : UINT { kCopy = 1, kSelectAll = 2 };
    AppendMenuW(menu, MF_STRING | (m_text.HasSelection() ? 0u : MF_GRAYED), kCopy, L"&Copy\tCtrl+C");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kSelectAll, L"Select &All\tCtrl+A");
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, m_window, nullptr));
    DestroyMenu(menu);
    if (chosen == kCopy)
        Copy();
    else if (chosen == kSelectAll)
        SelectAll();
}

std::u16string LogPaneWindow::WholeText() const
{
    std::u16string text;
    AppendUtf16(Store().Text(), text);
    return text;
}

std::uint64_t LogPaneWindow::UnitsBefore(std::uint64_t position) const { return m_text.Utf16UnitOf(position); }

std::uint64_t LogPaneWindow::PositionOfTextUnit(std::uint64_t unit) const { return m_text.PositionOfUtf16Unit(unit); }

void LogPaneWindow::EnsureVisible(std::uint64_t position)
{
    const std::size_t line = Store().LineOf(position);
    const std::size_t visible = static_cast<std::size_t>(VisibleLines());
    if (line < m_firstLine)
        m_firstLine = line;
    else if (line >= m_firstLine + visible)
        m_firstLine = line - visible + 1;
    const int x = XOf(position);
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

int LogPaneWindow::XOf(std::uint64_t position) const
{
    return TextWidth(m_text.Line(Store().LineOf(position)).units, m_text.UnitOf(position));
}

std::uint64_t LogPaneWindow::PositionInLineAtX(std::size_t line, int x) const
{
    const DisplayLine shown = m_text.Line(line);
    PaneDC dc(m_window, m_font);
    const std::vector<int> ends = UnitEnds(dc.Get(), shown.units);
    std::size_t unit = 0;
    int before = 0;
    while (unit < ends.size() && x > (before + ends[unit]) / 2) {
        before = ends[unit];
        ++unit;
    }
    return m_text.PositionOfUnit(line, unit);
}

std::uint64_t LogPaneWindow::PositionAt(int x, int y) const
{
    const long long row = y < 0 ? -1 : y / LineHeight();
    const long long wanted = static_cast<long long>(m_firstLine) + row;
    const std::size_t line = static_cast<std::size_t>(
        std::clamp<long long>(wanted, 0, static_cast<long long>(Store().LineCount()) - 1));
    return PositionInLineAtX(line, x + m_xOffset);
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
    HBRUSH foregroundBrush = CreateSolidBrush(foreground);
    FillRect(memory, &client, backgroundBrush);
    SetBkMode(memory, TRANSPARENT);

    const int lineHeight = LineHeight();
    const bool focused = GetFocus() == m_window;
    const int widestBefore = m_widest;
    for (std::size_t line = m_firstLine, row = 0;
         line < Store().LineCount() && static_cast<int>(row) * lineHeight < client.bottom; ++line, ++row) {
        const DrawnLine drawn = m_text.Drawn(line);
        const std::u16string& units = drawn.text.units;
        const std::vector<int> ends = UnitEnds(memory, units);
        const auto xOf = [&](std::size_t unit) { return unit == 0 ? 0 : ends[unit - 1]; };
        const int y = static_cast<int>(row) * lineHeight;
        m_widest = std::max(m_widest, ends.empty() ? 0 : ends.back());
        SetTextColor(memory, foreground);
        TextOutW(memory, -m_xOffset, y, Units(units), static_cast<int>(units.size()));
        if (drawn.selectedFrom < drawn.selectedTo || drawn.lineEndSelected) {
            const int left = xOf(drawn.selectedFrom);
            const int right = xOf(drawn.selectedTo) + (drawn.lineEndSelected ? lineHeight / 2 : 0);
            RECT band{left - m_xOffset, y, right - m_xOffset, y + lineHeight};
            // Without the focus the selection stays, drawn in the text's colour on the selection's.
            FillRect(memory, &band, selectedBrush);
            SetTextColor(memory, focused ? selectedText : foreground);
            if (drawn.selectedTo > drawn.selectedFrom)
                TextOutW(memory, left - m_xOffset, y, Units(units) + drawn.selectedFrom,
                         static_cast<int>(drawn.selectedTo - drawn.selectedFrom));
        }
        if (focused && drawn.caretUnit != DrawnLine::kNoCaret) {
            RECT caret{xOf(drawn.caretUnit) - m_xOffset, y, xOf(drawn.caretUnit) - m_xOffset + 1, y + lineHeight};
            FillRect(memory, &caret, foregroundBrush);
        }
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    DeleteObject(backgroundBrush);
    DeleteObject(selectedBrush);
    DeleteObject(foregroundBrush);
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
