// What both windows do around being shown: placing a new window and connecting to the server named on
// the command line; and the port field set from the connection logic.
#include "shell/start_counter.h"
#include "shell/viewer_core.h"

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
    SetServerField(target.address);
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
