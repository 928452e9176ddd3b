// A new monitor DPI (WM_DPICHANGED, for a window that declares itself per-monitor aware): the window
// takes the size Windows suggests, and its font, controls and layout scale with the DPI, so that text
// stays sharp and in proportion on every monitor.
#include <windows.h>

#include "win32/log_pane_window.h"
#include "win32/viewer_window.h"

namespace {
int Scaled(int value, int to, int from) { return MulDiv(value, to, from); }

RECT ScaledRect(const RECT& r, int to, int from)
{
    return {Scaled(r.left, to, from), Scaled(r.top, to, from), Scaled(r.right, to, from), Scaled(r.bottom, to, from)};
}
}  // namespace

void ViewerWindow::OnDpiChanged(int dpi, const RECT& suggested)
{
    const int from = m_dpi;
    if (dpi <= 0 || dpi == from)
        return;
    m_dpi = dpi;
    // The dialog's font at the new DPI, for every control.
    LOGFONTW font{};
    HFONT current = reinterpret_cast<HFONT>(SendMessageW(m_window, WM_GETFONT, 0, 0));
    if (current != nullptr && GetObjectW(current, sizeof font, &font) == sizeof font) {
        font.lfHeight = Scaled(font.lfHeight, dpi, from);
        HFONT scaled = CreateFontIndirectW(&font);
        if (scaled != nullptr) {
            SendMessageW(m_window, WM_SETFONT, reinterpret_cast<WPARAM>(scaled), FALSE);
            for (HWND child = GetWindow(m_window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
                SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(scaled), FALSE);
            m_font.reset(scaled);  // the font it replaces, if it was ours, goes
        }
    }
    // Every control where it was, at the new scale, and the layout's template with it.
    for (HWND child = GetWindow(m_window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, m_window, reinterpret_cast<POINT*>(&r), 2);
        const RECT to = ScaledRect(r, dpi, from);
        SetWindowPos(child, nullptr, to.left, to.top, to.right - to.left, to.bottom - to.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_paneTemplate = ScaledRect(m_paneTemplate, dpi, from);
    m_clearTemplate = ScaledRect(m_clearTemplate, dpi, from);
    for (auto& [id, at] : m_belowPaneTemplates)
        at = ScaledRect(at, dpi, from);
    m_clientTemplate = {Scaled(m_clientTemplate.cx, dpi, from), Scaled(m_clientTemplate.cy, dpi, from)};
    SetWindowPos(m_window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    OnSize();
}

int ViewerWindow::WindowDpi() const
{
    // GetDpiForWindow is Windows 10's: without it, the system's DPI.
    using DpiForWindow = UINT(WINAPI*)(HWND);
    static const auto dpiForWindow =
        reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (dpiForWindow != nullptr)
        if (const UINT dpi = dpiForWindow(m_window))
            return static_cast<int>(dpi);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}
