// The window's own events: placement when shown, layout on resize, colours, closing.
#include <algorithm>

#include "shell/resize_layout.h"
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
    RECT client{};
    GetClientRect(m_window, &client);
    const auto rect = [](const RECT& r) {
        return LayoutRect{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                          static_cast<int>(r.bottom - r.top)};
    };
    const ResizedLayout to = LayoutForClient(rect(m_paneTemplate), rect(m_clearTemplate), m_clientTemplate.cx,
                                             m_clientTemplate.cy, client.right, client.bottom);
    SetWindowPos(Control(IDC_LOG), nullptr, to.pane.x, to.pane.y, to.pane.width, to.pane.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(Control(IDC_CLEAR), nullptr, to.clearX, to.clearY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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
