// The connection commands of the window, on the UI thread.
#include "connection/connection_control.h"
#include "connection/receive_framing.h"
#include "connection/send_text.h"
#include "net/network_texts.h"

namespace {
constexpr DWORD kListenIdleSeconds = 300;
}

bool ConnectionControl::CanOpen(const ConnectionFields& fields)
{
    // The user was just told the port box holds no number: opening with the previous port, which the
    // box does not show, would connect somewhere the user cannot see.
    if (!fields.complete)
        return false;
    if (m.engine.GetSocketCount() != 0) {
        m_window.AppendLog("Socket already in use!");
        return false;
    }
    // Never two workers on one engine: the previous one is still writing its closing lines.
    if (m.thread.Running()) {
        m_window.AppendLog("The previous connection is still closing. Please try again.");
        return false;
    }
    if (fields.port < 0 || fields.port > 65535) {
        m_window.AppendLog("Port %d is not a port number (0 to 65535).", fields.port);
        return false;
    }
    return true;
}

void ConnectionControl::OnConnect()
{
    const ConnectionFields fields = m_window.ReadFields();
    if (!CanOpen(fields))
        return;
    const std::uint32_t address = htonl(fields.serverAddress);
    m_window.SourceOpening();
    m.reconnect.Connecting({address, fields.port});
    ConnectTo(address, fields.port);
}

bool ConnectionControl::ConnectTo(std::uint32_t address, int port)
{
    const DWORD rc = m.engine.Connect(address, static_cast<std::uint16_t>(port), INFINITE, 0);
    if (rc != 0) {
        m_window.AppendLog("Connect Error %s", GetErrorText(rc).c_str());
        CloseSockets();
        return false;
    }
    m_window.AppendLog("Connecting to Server (%s) on Port %d.... (waiting for FD_CONNECT)", FormatIp(address).c_str(), port);
    m_window.SourceOpened(FormatIp(address) + ":" + std::to_string(port));
    StartWorker();
    return true;
}

void ConnectionControl::ScheduleReconnect()
{
    const std::optional<ReconnectTarget> target = m.reconnect.Target();
    if (const std::optional<int> delay = m.reconnect.Ended(); delay && target)
        m_window.AppendLog("Reconnecting to %s on Port %d in %d s", FormatIp(target->address).c_str(), target->port,
                           *delay);
}

void ConnectionControl::ReconnectWhenDue()
{
    // The worker writes its closing lines before it ends: the attempt waits for it.
    if (m.thread.Running() || m.engine.GetSocketCount() != 0 || m.quit.load())
        return;
    if (const std::optional<ReconnectTarget> target = m.reconnect.TakeDue())
        if (!ConnectTo(target->address, target->port))
            ScheduleReconnect();
}

void ConnectionControl::OnListen()
{
    const ConnectionFields fields = m_window.ReadFields();
    if (!CanOpen(fields))
        return;
    std::uint32_t address = 0;  // all local addresses
    const int i = fields.bindToIndex;
    if (i > 0 && static_cast<std::uint32_t>(i - 1) < m.localAddresses.Count())
        address = m.localAddresses.AddressAt(static_cast<std::uint32_t>(i - 1));
    m_window.SourceOpening();
    const DWORD rc = m.engine.Listen(address, static_cast<std::uint16_t>(fields.port), INFINITE, kListenIdleSeconds);
    if (rc != 0) {
        m_window.AppendLog("Listen Error %s", GetErrorText(rc).c_str());
        CloseSockets();
        return;
    }
    m_window.AppendLog("Listening (%s) on Port %d.... (waiting for FD_ACCEPT).", fields.bindToText.c_str(), fields.port);
    m_window.AppendLog("Maximum idle time per client: %d seconds", static_cast<int>(kListenIdleSeconds));
    m_window.SourceOpened("Listening (" + fields.bindToText + ") on port " + std::to_string(fields.port));
    StartWorker();
}

void ConnectionControl::StartWorker()
{
    if (!m.thread.Start([this] { RunNetworkLoop(); })) {
        m_window.AppendLog("The network thread could not be started.");
        CloseSockets();
    }
}

void ConnectionControl::OnCloseConnection()
{
    // First, so that the worker's end of this connection schedules no attempt.
    const bool attemptPending = m.reconnect.Stop();
    if (m.engine.GetSocketCount() != 0)
        CloseSockets();
    else if (attemptPending)
        m_window.AppendLog("Reconnecting stopped.");
    else
        m_window.AppendLog("No Socket open!");
}

void ConnectionControl::OnSend()
{
    const ConnectionFields fields = m_window.ReadFields();
    const std::vector<SendToEntry> list = m_window.SendToList();
    if (list.empty()) {
        m_window.AppendLog("Not connected!");
        return;
    }
    if (fields.sendText.empty()) {
        m_window.AppendLog("Error: You must enter a text!");
        return;
    }
    const int selected = m_window.SendToSelection();
    if (selected < 0) {
        // The chosen client has gone: nothing is sent rather than sending to someone not chosen.
        m_window.AppendLog("Error: You must choose a receiver!");
        return;
    }
    const std::uintptr_t target = selected >= 0 && selected < static_cast<int>(list.size()) ? list[selected].socket : 0;
    if (target == 0 && (m.engine.GetState() & ENGINE_SERVER)) {
        for (std::uint32_t i = 0; i < m.connectedSockets.Count(); ++i)
            if (!SendText(m.connectedSockets.SocketAt(i), fields.sendText))
                break;
        return;
    }
    SendText(target, fields.sendText);
}

bool ConnectionControl::SendText(ws::SOCKET socket, const std::string& text)
{
    const PreparedSend send = PrepareSend(text, m.demoMode.load());
    m_window.AppendLog("Sending %d Bytes to %s: '%s'", send.textLength,
                       FormatPeerName(socket, m.engine.GetState(), m.connectedSockets).c_str(), send.shown.c_str());
    const DWORD rc = m.engine.SendTo(socket, send.bytes.data(), static_cast<std::uint32_t>(send.bytes.size()));
    switch (rc) {
    case 0:
        return true;
    case WSA_IO_PENDING:
        m_window.AppendLog("WSA_IO_PENDING -> Error: A previous Send operation is still pending. This data will not be sent.");
        return true;
    case WSAEWOULDBLOCK:
        m_window.AppendLog("WSAEWOULDBLOCK -> The data will be send after the next FD_WRITE event.");
        return true;
    default:
        m_window.AppendLog("%s", (" -> Error " + GetErrorText(rc)).c_str());
        CloseSockets();
        return false;
    }
}

void ConnectionControl::OnSelchangeDemoMode()
{
    m_window.ClearLogPane();
    const ConnectionFields fields = m_window.ReadFields();
    m.demoMode = fields.demoModeIndex;
    m.engine.CloseAll();  // no "Socket(s) closed." here; the worker reports the empty table
    if (fields.demoModeIndex == kTelnet)
        m_window.SetPortField(23);
}
