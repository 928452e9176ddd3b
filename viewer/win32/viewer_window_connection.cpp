// The window as the connection logic sees it: fields, title and the "to:" list.
#include <windows.h>
#include <commctrl.h>

#include "shell/resource.h"
#include "win32/log_pane_window.h"
#include "win32/user_settings.h"
#include "win32/viewer_window.h"

void ViewerWindow::ShowTitle(const std::string& title)
{
    if (m_window != nullptr)
        SetWindowTextA(m_window, title.c_str());
}

void ViewerWindow::EmptySendToList()
{
    m_core.UiCalls().RunAndWait([this] {
        if (m_window != nullptr)
            SendDlgItemMessageW(m_window, IDC_SEND_TO, CB_RESETCONTENT, 0, 0);
    });
}

ConnectionFields ViewerWindow::ReadFields()
{
    ConnectionFields fields;
    fields.complete = m_core.UpdateData(true);  // where it stops, the members keep their values
    fields.port = m_core.Fields().Port();
    fields.sendText = m_core.Fields().SendText();
    DWORD address = 0;
    if (SendDlgItemMessageW(m_window, IDC_SERVER_IP, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address)) == 0)
        address = 0;  // every field blank
    fields.serverAddress = address;
    const LRESULT bindTo = SendDlgItemMessageA(m_window, IDC_BIND_TO, CB_GETCURSEL, 0, 0);
    fields.bindToIndex = bindTo == CB_ERR ? -1 : static_cast<int>(bindTo);
    if (bindTo != CB_ERR) {
        char text[64] = {};
        if (SendDlgItemMessageA(m_window, IDC_BIND_TO, CB_GETLBTEXTLEN, bindTo, 0) < static_cast<LRESULT>(sizeof text))
            SendDlgItemMessageA(m_window, IDC_BIND_TO, CB_GETLBTEXT, bindTo, reinterpret_cast<LPARAM>(text));
        fields.bindToText = text;
    }
    const LRESULT demo = SendDlgItemMessageA(m_window, IDC_DEMO_MODE, CB_GETCURSEL, 0, 0);
    fields.demoModeIndex = demo == CB_ERR ? -1 : static_cast<int>(demo);
    return fields;
}


std::vector<SendToEntry> ViewerWindow::SendToList()
{
    std::vector<SendToEntry> entries;
    const LRESULT count = SendDlgItemMessageA(m_window, IDC_SEND_TO, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::string text(static_cast<std::size_t>(SendDlgItemMessageA(m_window, IDC_SEND_TO, CB_GETLBTEXTLEN, i, 0)) + 1, '\0');
        text.resize(static_cast<std::size_t>(
            SendDlgItemMessageA(m_window, IDC_SEND_TO, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
        const auto socket = static_cast<std::uintptr_t>(SendDlgItemMessageA(m_window, IDC_SEND_TO, CB_GETITEMDATA, i, 0));
        entries.push_back({text, socket});
    }
    return entries;
}

int ViewerWindow::SendToSelection()
{
    const LRESULT selection = SendDlgItemMessageA(m_window, IDC_SEND_TO, CB_GETCURSEL, 0, 0);
    return selection == CB_ERR ? -1 : static_cast<int>(selection);
}

void ViewerWindow::SetSendToList(const std::vector<SendToEntry>& entries, int selection)
{
    SendDlgItemMessageA(m_window, IDC_SEND_TO, CB_RESETCONTENT, 0, 0);
    for (const SendToEntry& e : entries) {
        const LRESULT at = SendDlgItemMessageA(m_window, IDC_SEND_TO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.text.c_str()));
        SendDlgItemMessageA(m_window, IDC_SEND_TO, CB_SETITEMDATA, at, static_cast<LPARAM>(e.socket));
    }
    SendDlgItemMessageA(m_window, IDC_SEND_TO, CB_SETCURSEL, selection, 0);
}

void ViewerWindow::RememberReconnectChoice(bool on) { RememberReconnect(on); }
