// The "to:" list, rebuilt by the refresh timer after the connections changed.
#include "connection/connection_control.h"
#include "net/network_texts.h"

void ConnectionControl::RefreshSendToList()
{
    if (m.clientsChanged.exchange(0) == 0)
        return;
    // The choice is kept by the client, not by its place in the list: when a client before it leaves,
    // the same client stays chosen; when the chosen client itself leaves, nothing is chosen.
    const std::vector<SendToEntry> before = m_window.SendToList();
    const int old = m_window.SendToSelection();
    const bool hadChoice = old >= 0 && old < static_cast<int>(before.size());
    std::vector<SendToEntry> entries;
    const std::uint32_t state = m.engine.GetState();
    if (state & ENGINE_CONNECTED) {
        if (DWORD rc = m.engine.GetConnectedSockets(m.connectedSockets))
            m_window.AppendLog("Error getting connected Sockets: %s", GetErrorText(rc).c_str());
        const int n = static_cast<int>(m.connectedSockets.Count());
        for (int i = 0; i < n; ++i) {
            const std::uint32_t s = m.connectedSockets.SocketAt(static_cast<std::uint32_t>(i));
            entries.push_back({FormatPeerName(s, state, m.connectedSockets), s});
        }
        if (state & ENGINE_SERVER)
            entries.insert(entries.begin(), {"All Clients", 0});
    }
    int selection = entries.empty() ? -1 : 0;
    if (hadChoice) {
        selection = -1;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i].socket == before[static_cast<std::size_t>(old)].socket)
                selection = static_cast<int>(i);
    }
    m_window.SetSendToList(entries, selection);
}
