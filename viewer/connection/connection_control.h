#pragma once
// The viewer's connection logic: the commands (Connect, Listen, Close Connection, Send, the framing
// choice), the network worker that drives the engine and frames what it receives, and the "to:" list
// the refresh timer rebuilds. The dialog owns the state and implements the window; this holds neither.
#include <atomic>
#include <string>

#include "connection/connection_window.h"
#include "connection/network_thread.h"
#include "connection/viewer_title.h"
#include "net/socket_address_list.h"
#include "net/socket_engine.h"

struct ConnectionContext {
    CSocketEngine& engine;
    std::atomic<int>& quit;            // the window is closing
    std::atomic<int>& clientsChanged;  // connections came, went or failed since the last rebuild
    std::atomic<int>& demoMode;
    SocketAddressList& connectedSockets;
    const SocketAddressList& localAddresses;
    NetworkThread& thread;
    ConnectionWindow& window;
};

class ConnectionControl {
public:
    explicit ConnectionControl(const ConnectionContext& context) : m(context) {}

    // The commands, on the UI thread.
    void OnConnect();
    void OnListen();
    void OnCloseConnection();
    void OnSend();
    void OnSelchangeDemoMode();
    // Sends one text to one peer; false when the send failed and every socket was closed.
    bool SendText(ws::SOCKET socket, const std::string& text);

    // The refresh timer's part: after a change of connections, the "to:" list anew.
    void RefreshSendToList();

    // Either thread: closes whatever is open, with "Socket(s) closed." and an empty "to:" list.
    void CloseSockets();
    // The worker's loop, on its own thread.
    void RunNetworkLoop();

private:
    // Starts the worker for the phase just opened; on failure the phase is closed again.
    void StartWorker();
    // False (with a log line) when Connect or Listen cannot be tried now.
    bool CanOpen(const ConnectionFields& fields);

    ConnectionContext m;
};
