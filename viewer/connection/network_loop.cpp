// The network worker: waits in the engine, frames what it receives, reports errors, and closes up.
#include "connection/connection_control.h"
#include "connection/receive_framing.h"
#include "net/network_texts.h"

const char* const kViewerTitle = "Orvandis Pro Viewer 1.01  -= Corvalen Software =-";

namespace {
// Errors that concern one connection, which the engine has already dropped: the worker goes on.
bool ConcernsOneConnection(DWORD rc)
{
    return rc == WSAECONNABORTED || rc == WSAECONNRESET || rc == WSAESHUTDOWN || rc == WSAECONNREFUSED;
}
}  // namespace

void ConnectionControl::RunNetworkLoop()
{
    const bool server = (m.engine.GetState() & ENGINE_SERVER) != 0;
    for (;;) {
        // While the window is behind, nothing more is taken from the network: the socket's buffers
        // fill and TCP slows the server, instead of the log text growing without end.
        m.window.WaitForLogRoom();
        if (m.quit.load())
            return;
        std::uint32_t events = 0, peer = 0, received = 0, sent = 0;
        ws::SOCKET socket = 0;
        RecvMemory* memory = nullptr;
        const DWORD rc = m.engine.ProcessEvents(&events, &peer, &socket, &memory, &received, &sent);
        if (m.quit.load())
            return;  // the window is closing: touch nothing of it
        if (rc == ERROR_TIMEOUT)
            continue;
        if ((events & FD_READ) && memory != nullptr) {
            FramingVerdict verdict = FramingVerdict::kKeep;
            switch (m.demoMode.load()) {
            case kNormal:
                verdict = ShowReceivedData(*memory, m.window);
                break;
            case kPrefixed:
                verdict = ShowReceivedBlocks(*memory, m.window);
                break;
            case kTelnet:
                verdict = ShowReceivedLines(*memory, m.window);
                break;
            default:
                break;  // no framing: the bytes stay where they are
            }
            if (verdict == FramingVerdict::kDropConnection) {
                m.engine.CloseSocket(socket);
                m.clientsChanged = 1;
            }
        }
        if ((events & (FD_ACCEPT | FD_CONNECT | FD_CLOSE)) || rc != 0)
            m.clientsChanged = 1;
        if (rc == 0)
            continue;
        if (rc == static_cast<DWORD>(WSAENOTCONN))
            break;
        m.window.AppendLog("ProcessEvent Error %s", GetErrorText(rc).c_str());
        if (!ConcernsOneConnection(rc))
            break;
    }
    CloseSockets();
    m.window.SetTitle(kViewerTitle);
    m.window.AppendLog(server ? "Stop Listening.\r\n" : "Connection abandoned.\r\n");
}

void ConnectionControl::CloseSockets()
{
    if (m.engine.GetSocketCount() == 0)
        return;
    // The line goes first: closing wakes the worker, whose closing line must come after it.
    m.window.AppendLog("Socket(s) closed.");
    m.engine.CloseAll();
    m.window.EmptySendToList();
}

void ConnectionControl::RefreshSendToList()
{
    if (m.clientsChanged.exchange(0) == 0)
        return;
    // The choice is kept by the client, not by its place in the list: when a client before it leaves,
    // the same client stays chosen; when the chosen client itself leaves, nothing is chosen.
    const std::vector<SendToEntry> before = m.window.SendToList();
    const int old = m.window.SendToSelection();
    const bool hadChoice = old >= 0 && old < static_cast<int>(before.size());
    std::vector<SendToEntry> entries;
    const std::uint32_t state = m.engine.GetState();
    if (state & ENGINE_CONNECTED) {
        if (DWORD rc = m.engine.GetConnectedSockets(m.connectedSockets))
            m.window.AppendLog("Error getting connected Sockets: %s", GetErrorText(rc).c_str());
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
    m.window.SetSendToList(entries, selection);
}
