// What both windows do with their fields (reading and showing them, the port set from the connection
// logic), around being shown (placing a new window, connecting to the server named at start), and the
// File menu's commands.
#include "shell/field_messages.h"
#include "shell/resource.h"
#include "shell/start_counter.h"
#include "shell/viewer_core.h"

bool ViewerCore::UpdateData(bool saveAndValidate)
{
    if (!saveAndValidate) {
        m_window.SetFieldText(IDC_SEND_TEXT, m_fields.SendText());
        m_window.SetFieldText(IDC_PORT, std::to_string(m_fields.Port()));
        m_window.SetFieldText(IDC_SEARCH_TEXT, m_fields.Search());
        return true;
    }
    m_fields.SetSendText(m_window.FieldText(IDC_SEND_TEXT));
    const std::optional<int> port = IntegerField(m_window.FieldText(IDC_PORT));
    if (!port) {
        m_window.ShowMessage(kNotAnInteger, MessageKind::kWarning);
        m_window.FocusField(IDC_PORT);
        return false;  // the fields after the port keep their values
    }
    m_fields.SetPort(*port);
    m_fields.SetSearch(m_window.FieldText(IDC_SEARCH_TEXT));
    return true;
}

void ViewerCore::SetReconnect(bool on)
{
    m_state.reconnect.Enable(on);
    m_window.ShowReconnectChecked(on);
}

void ViewerCore::SetPortField(int port)
{
    UpdateData(true);
    m_fields.SetPort(port);
    UpdateData(false);
}

void ViewerCore::ConnectWhenShown(std::uint32_t address, int port) { m_connectWhenShown = ServerTarget{address, port}; }

std::optional<ViewerCore::ServerTarget> ViewerCore::TakeConnectWhenShown()
{
    std::optional<ServerTarget> target = m_connectWhenShown;
    m_connectWhenShown.reset();
    return target;
}

void ViewerCore::ConnectTo(const ServerTarget& target)
{
    m_window.SetServerField(target.address);
    SetPortField(target.port);
    OnConnect();
}

std::optional<PlacementOffset> ViewerCore::NextPlacement()
{
    // Each show of any viewer raises the shared count; its previous value places the window.
    std::uint32_t previous = 0;
    if (!RaiseViewerStartCounter(&previous))
        return std::nullopt;  // no count to place by: the window stays where it is
    return PlacementFor(previous);
}

bool ViewerCore::OnMenuCommand(int id)
{
    switch (id) {
    case ID_FILE_SAVE_LOG:
        OnSaveLog();
        return true;
    case ID_FILE_OPEN_LOG:
        OnOpenLog();
        return true;
    case ID_FILE_FOLLOW_LOG:
        FollowLog(!FollowingLog());
        return true;
    case ID_FILE_RECONNECT:
        // A choice made in the menu is the user's for the next start too.
        SetReconnect(!Reconnects());
        m_window.RememberReconnectChoice(Reconnects());
        return true;
    case ID_FILE_QUIT:
        m_window.OnQuitCommand();
        return true;
    default:
        return false;
    }
}

bool ViewerCore::MenuChecked(int id) const
{
    return id == ID_FILE_FOLLOW_LOG ? FollowingLog() : id == ID_FILE_RECONNECT ? Reconnects() : false;
}
