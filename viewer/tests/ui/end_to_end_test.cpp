// The whole viewer through its real window: a server on loopback, the commands, the worker, the ticks.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "tests/loopback.h"
#include "tests/ui/support.h"
#include "ui/ip_address_edit.h"
#include "ui/resource.h"

namespace {
void ConnectTo(TestDialog& t, std::uint16_t port)
{
    t->m_ipServer->setText("127.0.0.1");
    static_cast<QLineEdit*>(t->GetDlgItem(IDC_PORT))->setText(QString::number(port));
    t->m_btnConnect->click();
}
}  // namespace

TEST(ViewerEndToEnd, TheServersLinesAppearAndCloseConnectionEndsTheWorker)
{
    PosixListener server;
    TestDialog t;
    ConnectTo(t, server.Port());
    int peer = server.Accept();
    SendAll(peer, "line one\nline two\n");
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "line two"); }));
    EXPECT_EQ(t.PaneText(), "Connecting to Server (127.0.0.1) on Port " + std::to_string(server.Port()) +
                                ".... (waiting for FD_CONNECT)\r\nline one\r\nline two\r\n");
    ASSERT_TRUE(TickUntil(t, [&] { return t->m_cbSendTo->count() == 1; }));
    EXPECT_EQ(t->m_cbSendTo->itemText(0), "Server (127.0.0.1)");

    t->setWindowTitle("changed");
    t->m_btnConnect->click();
    t->m_btnCloseConnection->click();
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "Connection abandoned."); }));
    EXPECT_TRUE(Has(t.PaneText(), "Socket already in use!\r\nSocket(s) closed.\r\nConnection abandoned.\r\n"));
    EXPECT_EQ(t->windowTitle(), "Orvandis Pro Viewer 1.01  -= Corvalen Software =-");
    EXPECT_EQ(t->m_cbSendTo->count(), 0);
    t->m_btnCloseConnection->click();
    t->OnTimer(kRefreshTimerId);
    EXPECT_TRUE(Has(t.PaneText(), "No Socket open!\r\n"));
    ::close(peer);
}

TEST(ViewerEndToEnd, ClosingTheWindowWhileConnectedWritesNothingMore)
{
    PosixListener server;
    TestDialog t;
    t->show();
    ConnectTo(t, server.Port());
    int peer = server.Accept();
    SendAll(peer, "before\n");
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "before"); }));
    t->close();
    char byte;
    EXPECT_EQ(::recv(peer, &byte, 1, 0), 0) << "the server sees the close";
    ASSERT_TRUE(WaitFor([&] { return !t->m_hNetworkThread.Running(); }));
    for (int i = 0; i < 3; ++i)
        t->OnTimer(kRefreshTimerId);
    EXPECT_FALSE(Has(t.PaneText(), "Connection abandoned.")) << t.PaneText();
    EXPECT_FALSE(Has(t.PaneText(), "Socket(s) closed."));
    ::close(peer);
}

TEST(ViewerEndToEnd, AListeningViewerServesTwoClientsAndSendsToAll)
{
    TestDialog t;
    const std::uint16_t port = ClosedPort();
    static_cast<QLineEdit*>(t->GetDlgItem(IDC_PORT))->setText(QString::number(port));
    t->OnListen();  // the hidden "Server: Listen"
    int a = PosixConnect(port), b = PosixConnect(port);
    ASSERT_TRUE(TickUntil(t, [&] { return t->m_cbSendTo->count() == 3; }));
    EXPECT_EQ(t->m_cbSendTo->itemText(0), "All Clients");
    EXPECT_TRUE(t->m_cbSendTo->itemText(1).startsWith("Client ")) << t->m_cbSendTo->itemText(1).toStdString();
    EXPECT_TRUE(t->m_cbSendTo->itemText(2).endsWith(" (127.0.0.1)"));

    t->m_cbSendTo->setCurrentIndex(0);
    static_cast<QLineEdit*>(t->GetDlgItem(IDC_SEND_TEXT))->setText("to all\\n");
    t->OnSend();
    char buffer[8] = {};
    for (int fd : {a, b}) {
        ASSERT_EQ(::recv(fd, buffer, 7, MSG_WAITALL), 7);
        EXPECT_EQ(std::string(buffer, 7), "to all\n");
    }

    ResetClose(a);
    ASSERT_TRUE(TickUntil(t, [&] {
        return Has(t.PaneText(), "ProcessEvent Error WSAECONNRESET") && t->m_cbSendTo->count() == 2;
    })) << t.PaneText();
    SendAll(b, "still served\n");
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "still served\r\n"); }));
    t->OnCloseConnection();
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "Stop Listening."); }));
    EXPECT_TRUE(Has(t.PaneText(), "Socket(s) closed.\r\nStop Listening.\r\n"));
    ::close(b);
}

TEST(ViewerEndToEnd, ConnectAndListenDoNothingWhenThePortBoxWasRefused)
{
    PosixListener server;
    TestDialog t;
    ConnectTo(t, server.Port());  // the previous port is one where a server listens
    int first = server.Accept();
    t->m_btnCloseConnection->click();
    ASSERT_TRUE(TickUntil(t, [&] { return !t->m_hNetworkThread.Running(); }));
    ::close(first);
    t->OnClear();
    t.messages.clear();

    for (const char* port : {"12ab", ""}) {
        static_cast<QLineEdit*>(t->GetDlgItem(IDC_PORT))->setText(port);
        t->m_btnConnect->click();
        t->OnListen();
        t->OnTimer(kRefreshTimerId);
        EXPECT_EQ(t.messages.size(), 2u) << port;
        EXPECT_EQ(t->m_engine.GetSocketCount(), 0u) << port;
        EXPECT_FALSE(t->m_hNetworkThread.Running());
        EXPECT_EQ(t.PaneText(), "") << "nothing was opened";
        t.messages.clear();
    }
    pollfd waiting{server.fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&waiting, 1, 200), 0) << "no connection reached the previous port";
}

TEST(ViewerEndToEnd, AServerGivenAtStartIsConnectedOnceTheWindowShows)
{
    PosixListener server;
    TestDialog t;
    t->ConnectWhenShown(0x7F000001, server.Port());
    t->show();
    // The connect is queued behind the show: it runs once the event loop turns.
    ASSERT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return t->m_engine.GetSocketCount() > 0;
    }));
    int peer = server.Accept();
    SendAll(peer, "hello from the engine\n");
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "hello from the engine\r\n"); }));
    EXPECT_TRUE(Has(t.PaneText(), "Connecting to Server (127.0.0.1) on Port " + std::to_string(server.Port())));
    EXPECT_EQ(static_cast<QLineEdit*>(t->GetDlgItem(IDC_PORT))->text(), QString::number(server.Port()));
    t->hide();
    ::close(peer);
}

namespace {
// The stand-in engine as a real process, serving its log on a free port.
struct StandInEngine {
    pid_t pid = -1;
    std::uint16_t port = ClosedPort();
    StandInEngine()
    {
        const std::string portVar = "ORVNT_ENGINE_PORT=" + std::to_string(port);
        char* argv[] = {const_cast<char*>(ORVNT_STANDIN_ENGINE), const_cast<char*>("-FSL"), nullptr};
        char* envp[] = {const_cast<char*>(portVar.c_str()), nullptr};
        posix_spawn(&pid, ORVNT_STANDIN_ENGINE, nullptr, nullptr, argv, envp);
    }
    ~StandInEngine() { Stop(); }
    // SIGTERM; the exit status.
    int Stop()
    {
        if (pid <= 0)
            return -1;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};
}  // namespace

TEST(ViewerEndToEnd, TheStandInEnginesLogReachesThePaneUntilItStops)
{
    StandInEngine engine;
    ASSERT_TRUE(WaitFor([&] { return Accepting(engine.port); }));
    TestDialog t;
    t->ConnectWhenShown(0x7F000001, engine.port);
    t->show();
    // The engine sends each line only to the clients it has then, so the lines to wait for are any that
    // come after the connection, never a particular early one.
    ASSERT_TRUE(TickUntil(t, [&] {
        QCoreApplication::processEvents();
        const std::string pane = t.PaneText();
        std::size_t lines = 0;
        for (std::size_t at = pane.find(" Orvandis["); at != std::string::npos; at = pane.find(" Orvandis[", at + 1))
            ++lines;
        return lines >= 2 && Has(pane, " served in ");
    })) << t.PaneText();
    EXPECT_EQ(engine.Stop(), 0) << "it ends cleanly on SIGTERM";
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "Connection abandoned."); }));
    t->hide();
}
