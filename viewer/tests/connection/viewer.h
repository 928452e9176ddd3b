#pragma once
// What the dialog owns for the connection logic, with a recording window in place of the dialog: the
// connection tests' viewer.
#include <arpa/inet.h>

#include <atomic>
#include <string>
#include <vector>

#include "connection/connection_control.h"
#include "tests/connection/recording_window.h"
#include "winapi/tests/support/loopback.h"

struct Viewer {
    ConnectionState state;
    CSocketEngine& engine = state.engine;
    std::atomic<int>& quit = state.quit;
    std::atomic<int>& demoMode = state.demoMode;
    SocketAddressList& local = state.localAddresses;
    NetworkThread& thread = state.thread;
    RecordingWindow window;
    ConnectionControl control{state, window};

    Viewer()
    {
        window.fields.serverAddress = INADDR_LOOPBACK;  // 127.0.0.1, first field in the high byte
        local.Add(0, htonl(INADDR_LOOPBACK));
    }
    ~Viewer()
    {
        quit = 1;
        engine.CloseAll();
        WaitFor([&] { return !thread.Running(); });
        thread.Join();
    }
    // Connects as the user would to server, and gives the server's side of the connection.
    int ConnectTo(PosixListener& server)
    {
        window.fields.port = server.Port();
        control.OnConnect();
        return server.Accept();
    }
    // Listens on a free loopback port, as "Server: Listen" does; the port.
    std::uint16_t Listen()
    {
        window.fields.port = ClosedPort();
        window.fields.bindToIndex = 0;
        window.fields.bindToText = "127.0.0.1";
        control.OnListen();
        return static_cast<std::uint16_t>(window.fields.port);
    }
    bool WaitForLog(const std::string& text) { return WaitFor([&] { return window.LogHas(text); }); }
    bool WorkerEnded() { return WaitFor([&] { return !thread.Running(); }); }
    // The refresh timer's rebuild once connections changed.
    std::vector<SendToEntry> SendToAfterChange()
    {
        WaitFor([&] { return state.clientsChanged.load() != 0; });
        control.RefreshSendToList();
        return window.SendToList();
    }
};
