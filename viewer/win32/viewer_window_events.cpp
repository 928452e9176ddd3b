// The window's own events: placement when shown, layout on resize, colours, closing.
#include <algorithm>

#include "shell/resource.h"
#include "shell/start_counter.h"
#include "shell/window_placement.h"
#include "win32/viewer_window.h"

void ViewerWindow::OnShowWindow()
{
    // Each show of any viewer raises the shared count; its previous value places the window.
    std::uint32_t previous = 0;
    if (RaiseViewerStartCounter(&previous)) {
        const PlacementOffset offset = PlacementFor(previous);
        RECT r{};
        GetWindowRect(m_window, &r);
        SetWindowPos(m_window, nullptr, r.left + offset.dx, r.top + offset.dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!m_shownOnce) {
        m_shownOnce = true;
        // After the show has been handled, as if the user had typed the server in and pressed Connect.
        if (m_connectWhenShown)
            PostMessageW(m_window, kAutoConnectMessage, 0, 0);
    }
}

void ViewerWindow::OnSize()
{
    if (m_editLog == nullptr || m_clientTemplate.cx == 0)
        return;
    // The pane and Clear keep their distances to the window's right and bottom edges; everything else
    // stays where the template put it.
    RECT client{};
    GetClientRect(m_window, &client);
    const int dw = client.right - m_clientTemplate.cx;
    const int dh = client.bottom - m_clientTemplate.cy;
    const RECT& p = m_paneTemplate;
    SetWindowPos(Control(IDC_LOG), nullptr, p.left, p.top, std::max(0L, p.right - p.left + dw),
                 std::max(0L, p.bottom - p.top + dh), SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(Control(IDC_CLEAR), nullptr, m_clearTemplate.left + dw, m_clearTemplate.top + dh, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(m_window, nullptr, TRUE);
}

HBRUSH ViewerWindow::OnColor(HDC dc, HWND, UINT message)
{
    // Push buttons keep the system's visual style; the dialog, its labels and its edit boxes take the
    // skin's colours.
    if (message == WM_CTLCOLORBTN)
        return nullptr;
    return m_skin.ForControl(dc, message);
}

void ViewerWindow::OnClose()
{
    KillTimer(m_window, kRefreshTimerId);
    StopNetwork();
    DestroyWindow(m_window);
}
