// The network worker: waits in the engine, has what it receives framed, reports errors, and closes up.
#include "connection/connection_control.h"
#include "connection/receive_framing.h"
#include "net/network_texts.h"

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
        m_window.WaitForLogRoom();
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
            if (ShowReceived(m.demoMode.load(), *memory, m_window) == FramingVerdict::kDropConnection) {
                m.engine.CloseSocket(socket);
                m.clientsChanged = 1;
            }
        }
        if ((events & (FD_ACCEPT | FD_CONNECT | FD_CLOSE)) || rc != 0)
            m.clientsChanged = 1;
        if ((events & FD_CONNECT) && rc == 0)
            m.reconnect.Connected();
        if (rc == 0)
            continue;
        if (rc == static_cast<DWORD>(WSAENOTCONN))
            break;
        m_window.AppendLog("ProcessEvent Error %s", GetErrorText(rc).c_str());
        if (!ConcernsOneConnection(rc))
            break;
    }
    CloseSockets();
    m_window.SetTitle(kViewerTitle);
    m_window.AppendLog(server ? "Stop Listening.\r\n" : "Connection abandoned.\r\n");
    if (!server)
        ScheduleReconnect();
}
