#include "win32/log_pane_window.h"

#include <algorithm>
#include <vector>

#include "win32/dialog_memory.h"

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
    case WM_GETTEXTLENGTH:
    case WM_GETTEXT:
    case EM_GETSEL:
    case EM_SETSEL:
        return OnTextMessage(message, wParam, lParam);
    default:
        return DefWindowProcW(m_window, message, wParam, lParam);
    }
}

bool LogPaneWindow::AppendSystemText(std::string_view text)
{
    return AddText([&](bool follow) { return m_text.Append(text, follow); });
}

bool LogPaneWindow::AppendBorrowedText(const char* bytes, std::size_t size, std::shared_ptr<const void> owner)
{
    return AddText([&](bool follow) { return m_text.AppendBorrowed(bytes, size, std::move(owner), follow); });
}

bool LogPaneWindow::AddText(const std::function<bool(bool follow)>& add)
{
    const bool follow = PaneText::Follows(AtEnd(), m_dragging);
    if (!add(follow))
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

void LogPaneWindow::SetFilter(const std::string& filter, bool matchCase)
{
    const std::size_t top = m_text.SourceLine(m_firstLine);
    m_text.SetFilter(filter, matchCase);
    m_xOffset = 0;
    m_widest = 0;
    m_firstLine = 0;
    ScrollToLine(m_text.ShownLineFrom(top));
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
