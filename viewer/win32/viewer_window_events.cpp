// The window's own events: placement when shown, layout on resize and its least size, colours, the
// address control's notice, the icon, closing.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>

#include "shell/dialog_template.h"
#include "shell/field_messages.h"
#include "shell/resize_layout.h"
#include "shell/resource.h"
#include "win32/viewer_window.h"

void ViewerWindow::OnShowWindow()
{
    // Each show of any viewer raises the shared count.
    if (const std::optional<PlacementOffset> offset = m_core.NextPlacement()) {
        RECT r{};
        GetWindowRect(m_window, &r);
        SetWindowPos(m_window, nullptr, r.left + offset->dx, r.top + offset->dy, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!m_shownOnce) {
        m_shownOnce = true;
        // After the show has been handled, as if the user had typed the server in and pressed Connect.
        m_autoConnect = m_core.TakeConnectWhenShown();
        if (m_autoConnect)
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
    for (const auto& [id, at] : m_belowPaneTemplates)
        SetWindowPos(Control(id), nullptr, at.left, at.top + to.belowDy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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
    m_core.StopNetwork();
    DestroyWindow(m_window);
}

// The address control takes a field typed past 255 as 255: the user is told so, as for the port.
void ViewerWindow::OnNotify(NMHDR* header)
{
    if (header->idFrom != IDC_SERVER_IP || header->code != IPN_FIELDCHANGED)
        return;
    auto* change = reinterpret_cast<NMIPADDRESS*>(header);
    if (change->iValue > kLargestOctet) {
        const long typed = change->iValue;
        change->iValue = kLargestOctet;
        m_showMessage(OctetOutOfRange(typed), MessageKind::kWarning);
    }
}

// Below the least client area controls would overlap.
void ViewerWindow::OnGetMinMaxInfo(MINMAXINFO* info)
{
    const DialogSize least = ViewerMinimumClient();
    RECT r{0, 0, least.width, least.height};
    MapDialogRect(m_window, &r);  // at the DPI the dialog was made for; then at the monitor's now
    const int made = m_dpiAtCreation > 0 ? m_dpiAtCreation : m_dpi;
    r = {0, 0, MulDiv(r.right, m_dpi, made), MulDiv(r.bottom, m_dpi, made)};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(m_window, GWL_STYLE)), GetMenu(m_window) != nullptr,
                       static_cast<DWORD>(GetWindowLongPtrW(m_window, GWL_EXSTYLE)));
    info->ptMinTrackSize = {r.right - r.left, r.bottom - r.top};
}

// The program's icon (resource 1) in the title bar and the task bar; a dialog gets none by itself.
void ViewerWindow::SetProgramIcon()
{
    HINSTANCE self = GetModuleHandleW(nullptr);
    const auto load = [self](int metricX, int metricY) {
        return reinterpret_cast<LPARAM>(LoadImageW(self, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(metricX),
                                                   GetSystemMetrics(metricY), LR_SHARED));
    };
    SendMessageW(m_window, WM_SETICON, ICON_BIG, load(SM_CXICON, SM_CYICON));
    SendMessageW(m_window, WM_SETICON, ICON_SMALL, load(SM_CXSMICON, SM_CYSMICON));
}
