#pragma once
// The viewer's connection logic: the commands (Connect, Listen, Close Connection, Send, the framing
// choice), the network worker that drives the engine and frames what it receives, and the "to:" list
// the refresh timer rebuilds. The viewer owns the state and implements the window; this holds neither.
#include <string>

#include "connection/connection_state.h"
#include "connection/connection_window.h"
#include "connection/viewer_title.h"

class ConnectionControl {
public:
    ConnectionControl(ConnectionState& state, ConnectionWindow& window) : m(state), m_window(window) {}

    // The commands, on the UI thread.
    void OnConnect();
    void OnListen();
    void OnCloseConnection();
    void OnSend();
    void OnSelchangeDemoMode();
    // Sends one text to one peer; false when the send failed and every socket was closed.
    bool SendText(ws::SOCKET socket, const std::string& text);

    // The refresh timer's part: after a change of connections, the "to:" list anew; a reconnection
    // that is due.
    void RefreshSendToList();
    void ReconnectWhenDue();

    // Either thread: closes whatever is open, with "Socket(s) closed." and an empty "to:" list.
    void CloseSockets();
    // The worker's loop, on its own thread.
    void RunNetworkLoop();

private:
    // Starts the worker for the phase just opened; on failure the phase is closed again.
    void StartWorker();
    // Connects to the server (network byte order) and starts the worker; false when the connect
    // failed at once (the sockets are closed again).
    bool ConnectTo(std::uint32_t address, int port);
    // After a client connection ended, not by Close Connection: the next attempt, if reconnecting is on.
    void ScheduleReconnect();
    // False (with a log line) when Connect or Listen cannot be tried now.
    bool CanOpen(const ConnectionFields& fields);

    ConnectionState& m;
    ConnectionWindow& m_window;
};
