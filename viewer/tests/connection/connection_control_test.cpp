// The commands and the network worker against real peers on loopback, with a recording window.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "connection/receive_framing.h"
#include "tests/connection/viewer.h"

namespace {
std::string Texts(const std::vector<SendToEntry>& entries)
{
    std::string all;
    for (const SendToEntry& e : entries)
        all += e.text + "|";
    return all;
}
}  // namespace

TEST(ConnectionControl, ConnectShowsTheServersLinesAndCloseConnectionEndsIt)
{
    PosixListener server;
    Viewer v;
    v.window.fields.port = server.Port();
    v.control.OnConnect();
    EXPECT_TRUE(v.window.LogHas("Connecting to Server (127.0.0.1) on Port " + std::to_string(server.Port()) +
                                ".... (waiting for FD_CONNECT)\r\n"));
    int peer = server.Accept();
    EXPECT_EQ(Texts(v.SendToAfterChange()), "Server (127.0.0.1)|");
    SendAll(peer, "first line\n");
    ASSERT_TRUE(v.WaitForLog("first line\r\n"));
    SendAll(peer, "second line\n");
    ASSERT_TRUE(v.WaitForLog("first line\r\nsecond line\r\n"));

    v.control.OnConnect();
    EXPECT_TRUE(v.window.LogHas("Socket already in use!\r\n"));
    v.control.OnCloseConnection();
    ASSERT_TRUE(v.WorkerEnded());
    EXPECT_TRUE(v.window.LogHas("Socket(s) closed.\r\nConnection abandoned.\r\n")) << v.window.Log();
    EXPECT_EQ(v.window.Title(), kViewerTitle);
    EXPECT_TRUE(v.window.SendToList().empty());
    v.control.OnCloseConnection();
    EXPECT_TRUE(v.window.LogHas("No Socket open!\r\n"));
    ::close(peer);
}

TEST(ConnectionControl, ARefusedConnectIsReportedAndTheWorkerEnds)
{
    Viewer v;
    v.window.fields.port = ClosedPort();
    v.control.OnConnect();
    ASSERT_TRUE(v.WorkerEnded());
    EXPECT_TRUE(v.window.LogHas("ProcessEvent Error WSAECONNREFUSED: Connection refused\r\nConnection abandoned.\r\n"))
        << v.window.Log();
    EXPECT_FALSE(v.window.LogHas("Socket(s) closed.")) << "nothing was left open";
    EXPECT_EQ(v.window.Title(), kViewerTitle);
}

TEST(ConnectionControl, AServerThatSendsAndClosesAtOnceIsShownToTheEnd)
{
    PosixListener server;
    Viewer v;
    int peer = v.ConnectTo(server);
    SendAll(peer, "the last words\n");
    ::close(peer);
    ASSERT_TRUE(v.WorkerEnded());
    EXPECT_TRUE(v.window.LogHas("the last words\r\nConnection abandoned.\r\n")) << v.window.Log();
}

TEST(ConnectionControl, BadPortsAndAClosingWorkerAreRefused)
{
    Viewer v;
    for (int port : {-1, 65536, 70000}) {
        v.window.fields.port = port;
        v.control.OnConnect();
        EXPECT_TRUE(v.window.LogHas("Port " + std::to_string(port) + " is not a port number (0 to 65535).")) << port;
    }
    EXPECT_EQ(v.engine.GetSocketCount(), 0u);
}

TEST(ConnectionControl, AListenerServesTwoClientsAndGoesOnWhenOneResets)
{
    Viewer v;
    v.Listen();
    ASSERT_TRUE(v.window.LogHas("Listening (127.0.0.1) on Port " + std::to_string(v.window.fields.port) +
                                ".... (waiting for FD_ACCEPT).\r\nMaximum idle time per client: 300 seconds\r\n"))
        << v.window.Log();
    int a = PosixConnect(static_cast<std::uint16_t>(v.window.fields.port));
    int b = PosixConnect(static_cast<std::uint16_t>(v.window.fields.port));
    ASSERT_TRUE(WaitFor([&] { return v.engine.GetSocketCount() == 3; }));
    std::vector<SendToEntry> list = v.SendToAfterChange();
    ASSERT_EQ(list.size(), 3u) << Texts(list);
    EXPECT_EQ(list[0].text, "All Clients");
    EXPECT_EQ(list[0].socket, 0u);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(list[1].socket));
    EXPECT_EQ(list[1].text, "Client " + std::string(hex) + " (127.0.0.1)");

    v.window.fields.sendText = "to all\\n";
    v.window.sendToSelection = 0;
    v.control.OnSend();
    char buffer[16] = {};
    for (int fd : {a, b}) {
        ASSERT_EQ(::recv(fd, buffer, 7, MSG_WAITALL), 7);
        EXPECT_EQ(std::string(buffer, 7), "to all\n");
    }

    ResetClose(a);
    ASSERT_TRUE(v.WaitForLog("ProcessEvent Error WSAECONNRESET: Connection reset by peer\r\n"));
    ASSERT_TRUE(WaitFor([&] { return v.SendToAfterChange().size() == 2; })) << "the list is rebuilt";
    SendAll(b, "still served\n");
    ASSERT_TRUE(v.WaitForLog("still served\r\n"));
    EXPECT_TRUE(v.thread.Running());
    v.control.OnCloseConnection();
    ASSERT_TRUE(v.WorkerEnded());
    EXPECT_TRUE(v.window.LogHas("Socket(s) closed.\r\nStop Listening.\r\n"));
    ::close(b);
}

TEST(ConnectionControl, TheChosenClientStaysChosenWhenAnotherLeavesAndNothingIsChosenWhenItLeaves)
{
    Viewer v;
    const std::uint16_t port = v.Listen();
    int a = PosixConnect(port), b = PosixConnect(port), c = PosixConnect(port);
    ASSERT_TRUE(WaitFor([&] { return v.engine.GetSocketCount() == 4; }));
    std::vector<SendToEntry> list = v.SendToAfterChange();
    ASSERT_EQ(list.size(), 4u) << Texts(list);
    EXPECT_EQ(v.window.sendToSelection, 0) << "All Clients at first";
    v.window.sendToSelection = 3;
    const std::uintptr_t chosen = list[3].socket;

    ResetClose(a);  // one listed before the chosen one
    ASSERT_TRUE(WaitFor([&] { return v.SendToAfterChange().size() == 3; }));
    ASSERT_GE(v.window.sendToSelection, 0);
    EXPECT_EQ(v.window.SendToList()[static_cast<std::size_t>(v.window.sendToSelection)].socket, chosen);

    // Which of b and c is the chosen client: the one the viewer sends to.
    v.window.fields.sendText = "x";
    v.control.OnSend();
    pollfd fds[2] = {{b, POLLIN, 0}, {c, POLLIN, 0}};
    ASSERT_EQ(::poll(fds, 2, 10000), 1);
    const int chosenFd = (fds[0].revents & POLLIN) ? b : c;
    const int otherFd = chosenFd == b ? c : b;
    char byte;
    ASSERT_EQ(::recv(chosenFd, &byte, 1, 0), 1);

    ResetClose(chosenFd);
    ASSERT_TRUE(WaitFor([&] { return v.SendToAfterChange().size() == 2; }));
    EXPECT_EQ(v.window.sendToSelection, -1) << "not a neighbour of the client that left";
    v.window.ClearLog();
    v.control.OnSend();
    EXPECT_TRUE(v.window.LogHas("Error: You must choose a receiver!")) << v.window.Log();
    pollfd other{otherFd, POLLIN, 0};
    EXPECT_EQ(::poll(&other, 1, 200), 0) << "nothing went to a client the user did not choose";
    ::close(otherFd);
}

TEST(ConnectionControl, AnInvalidBlockSizeDropsOnlyThatConnection)
{
    PosixListener server;
    Viewer v;
    v.demoMode = kPrefixed;
    int peer = v.ConnectTo(server);
    SendAll(peer, std::string("\0\0\0\0rest", 8));
    ASSERT_TRUE(v.WorkerEnded());
    EXPECT_TRUE(v.window.LogHas("Invalid block size 0 (smaller than its own 4 bytes): connection closed.\r\n"
                                "Connection abandoned.\r\n"))
        << v.window.Log();
    char byte;
    EXPECT_EQ(::recv(peer, &byte, 1, 0), 0) << "the server sees the close";
    ::close(peer);
}

TEST(ConnectionControl, ChoosingTelnetClosesTheConnectionSilentlyAndSetsPort23)
{
    PosixListener server;
    Viewer v;
    int peer = v.ConnectTo(server);
    v.window.fields.demoModeIndex = kTelnet;
    v.control.OnSelchangeDemoMode();
    EXPECT_EQ(v.demoMode.load(), kTelnet);
    EXPECT_EQ(v.window.fields.port, 23);
    EXPECT_EQ(v.window.clears, 1);
    ASSERT_TRUE(v.WorkerEnded());
    EXPECT_TRUE(v.window.LogHas("Connection abandoned.\r\n"));
    EXPECT_FALSE(v.window.LogHas("Socket(s) closed."));
    ::close(peer);
}
