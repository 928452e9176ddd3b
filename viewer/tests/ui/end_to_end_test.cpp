// The whole viewer through its real window: a server on loopback, the commands, the worker, the ticks.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "winapi/tests/support/loopback.h"
#include "tests/ui/support.h"
#include "ui/ip_address_edit.h"
#include "connection/receive_framing.h"
#include "shell/resource.h"
#include "testing/small_disk.h"

namespace {
void ConnectTo(TestDialog& t, std::uint16_t port)
{
    t->ServerControl()->setText("127.0.0.1");
    static_cast<QLineEdit*>(t->GetDlgItem(IDC_PORT))->setText(QString::number(port));
    t->ConnectButton()->click();
}

// A listener on the given loopback port (0: any), which a server coming back can take again: every
// socket on the port, its connections' too, allows that. Accepts without blocking.
int ListenOn(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = Loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0)
        std::abort();
    return fd;
}

std::uint16_t PortOf(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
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
    ASSERT_TRUE(TickUntil(t, [&] { return t->SendToControl()->count() == 1; }));
    EXPECT_EQ(t->SendToControl()->itemText(0), "Server (127.0.0.1)");

    t->setWindowTitle("changed");
    t->ConnectButton()->click();
    t->CloseConnectionButton()->click();
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "Connection abandoned."); }));
    EXPECT_TRUE(Has(t.PaneText(), "Socket already in use!\r\nSocket(s) closed.\r\nConnection abandoned.\r\n"));
    EXPECT_EQ(t->windowTitle().toStdString(), "127.0.0.1:" + std::to_string(server.Port()) +
                                                  " - Orvandis Pro Viewer 1.01  -= Corvalen Software =-")
        << "the worker sets the title again at its end, with what the pane shows";
    EXPECT_EQ(t->SendToControl()->count(), 0);
    t->CloseConnectionButton()->click();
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
    ASSERT_TRUE(WaitFor([&] { return !t->Core().Worker().Running(); }));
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
    t->Core().OnListen();  // the hidden "Server: Listen"
    int a = PosixConnect(port), b = PosixConnect(port);
    ASSERT_TRUE(TickUntil(t, [&] { return t->SendToControl()->count() == 3; }));
    EXPECT_EQ(t->SendToControl()->itemText(0), "All Clients");
    EXPECT_TRUE(t->SendToControl()->itemText(1).startsWith("Client ")) << t->SendToControl()->itemText(1).toStdString();
    EXPECT_TRUE(t->SendToControl()->itemText(2).endsWith(" (127.0.0.1)"));

    t->SendToControl()->setCurrentIndex(0);
    static_cast<QLineEdit*>(t->GetDlgItem(IDC_SEND_TEXT))->setText("to all\\n");
    t->Core().OnSend();
    char buffer[8] = {};
    for (int fd : {a, b}) {
        ASSERT_EQ(::recv(fd, buffer, 7, MSG_WAITALL), 7);
        EXPECT_EQ(std::string(buffer, 7), "to all\n");
    }

    ResetClose(a);
    ASSERT_TRUE(TickUntil(t, [&] {
        return Has(t.PaneText(), "ProcessEvent Error WSAECONNRESET") && t->SendToControl()->count() == 2;
    })) << t.PaneText();
    SendAll(b, "still served\n");
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "still served\r\n"); }));
    t->Core().OnCloseConnection();
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "Stop Listening."); }));
    EXPECT_TRUE(Has(t.PaneText(), "Socket(s) closed.\r\nStop Listening.\r\n"));
    ::close(b);
}

namespace {
std::string Line(int i)
{
    char line[128];
    const int n = std::snprintf(line, sizeof line, "12/16/2026 13:07:%02d engine[%d]: request %d served in %d ms\n",
                                i % 60, 4000 + i % 7, i, i % 250);
    return std::string(line, static_cast<std::size_t>(n));
}

// A server on loopback that sends lines as fast as the connection takes them, then closes.
struct FastServer {
    PosixListener listener;
    std::atomic<std::uint64_t> sent{0};
    std::atomic<bool> failed{false};
    std::thread thread;
    explicit FastServer(int lines)
    {
        thread = std::thread([this, lines] {
            const int fd = listener.Accept();
            std::string batch;
            for (int i = 0; i < lines; ++i) {
                batch += Line(i);
                if (batch.size() > 60000 || i + 1 == lines) {
                    if (::send(fd, batch.data(), batch.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(batch.size())) {
                        failed = true;
                        break;
                    }
                    sent += batch.size();
                    batch.clear();
                }
            }
            ::close(fd);
        });
    }
    ~FastServer() { thread.join(); }
};

std::string SaveThroughTheMenu(TestDialog& t, const std::string& name)
{
    const std::string path = ::testing::TempDir() + name + std::to_string(getpid());
    t.saveTo = QString::fromStdString(path);
    t->Core().OnSaveLog();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string saved;
    char buffer[65536];
    for (std::size_t n; file != nullptr && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        saved.append(buffer, n);
    if (file != nullptr)
        std::fclose(file);
    std::remove(path.c_str());
    return saved;
}
}  // namespace

TEST(ViewerEndToEnd, EveryLineOfAFastServerIsInThePaneAndTheSavedFile)
{
    constexpr int kLines = 300000;
    for (int mode : {kNormal, kTelnet}) {
        SCOPED_TRACE(mode);
        FastServer server(kLines);
        TestDialog t;
        t->Core().SetDemoMode(mode);
        ConnectTo(t, server.listener.Port());
        ASSERT_TRUE(TickUntil(t, [&] { return !t->Core().Worker().Running(); }, std::chrono::seconds(120)));
        t->OnTimer(kRefreshTimerId);
        EXPECT_FALSE(server.failed);
        const std::string pane = t.PaneText();
        if (mode == kNormal) {
            std::string all;
            for (int i = 0; i < kLines; ++i)
                all += Line(i).substr(0, Line(i).size() - 1) + "\r\n";
            EXPECT_TRUE(Has(pane, "(waiting for FD_CONNECT)\r\n" + all)) << "every line, in order, nothing between";
        } else {
            const std::string mark = "Received entire line: '";
            int i = 0;
            for (std::size_t at = pane.find(mark); at != std::string::npos; at = pane.find(mark, at + 1), ++i) {
                const std::string line = Line(i);
                if (pane.compare(at + mark.size(), line.size() - 1, line, 0, line.size() - 1) != 0) {
                    ADD_FAILURE() << "line " << i << " differs";
                    break;
                }
            }
            EXPECT_EQ(i, kLines);
        }
        EXPECT_EQ(t->LogControl()->Store().LineCount(), static_cast<std::size_t>(std::count(pane.begin(), pane.end(), '\n')) + 1);
        EXPECT_TRUE(SaveThroughTheMenu(t, "fast-server") == pane + "\r\n") << "saved byte for byte";
        const PaneStore& kept = t->LogControl()->Text().WholeLog();
        EXPECT_EQ(kept.BlocksOnDisk(), pane.size() / PaneStore::kBlockSize) << "every full block is read from disk";
        EXPECT_EQ(kept.BlocksInMemory(), 1u);
    }
}

namespace {
// The user's setting of where the Server Log is kept, for one test.
struct LogFolderSetting {
    explicit LogFolderSetting(const std::string& folder)
    {
        QSettings("Corvalen Software", "Orvandis Pro Viewer").setValue("ServerLogFolder", QString::fromStdString(folder));
    }
    ~LogFolderSetting() { QSettings("Corvalen Software", "Orvandis Pro Viewer").remove("ServerLogFolder"); }
};
}  // namespace

TEST(ViewerEndToEnd, AServerLogFolderThatCannotBeUsedIsSaidAndTheLogIsKeptInMemory)
{
    const std::string file = ::testing::TempDir() + "not-a-folder-" + std::to_string(getpid());
    std::ofstream(file) << "x";
    LogFolderSetting setting(file + "/below");
    TestDialog t;
    EXPECT_TRUE(Has(t.startUpText, "The Server Log is kept in memory: no file can be made in '" + file + "/below': "))
        << t.startUpText;
    FastServer server(100000);
    ConnectTo(t, server.listener.Port());
    ASSERT_TRUE(TickUntil(t, [&] { return !t->Core().Worker().Running(); }, std::chrono::seconds(120)));
    t->OnTimer(kRefreshTimerId);
    EXPECT_TRUE(Has(t.PaneText(), Line(99999).substr(0, Line(99999).size() - 1) + "\r\n"));
    EXPECT_EQ(t->LogControl()->Text().WholeLog().BlocksOnDisk(), 0u);
    std::remove(file.c_str());
}

// The disk of the Server Log fills while a server sends: one line says so where it happened, and every
// line the server sent is there, before and after it.
TEST(ViewerEndToEnd, AFullDiskUnderTheServerLogIsOneLineAndLosesNothing)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    const std::string at = ::testing::TempDir() + "log-disk-" + std::to_string(getpid());
    SmallDisk disk(at, 12 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    LogFolderSetting setting(at);
    TestDialog t;
    constexpr int kLines = 500000;  // about 30 MB: seven blocks, of which the disk takes three
    FastServer server(kLines);
    ConnectTo(t, server.listener.Port());
    ASSERT_TRUE(TickUntil(t, [&] { return !t->Core().Worker().Running(); }, std::chrono::seconds(120)));
    t->OnTimer(kRefreshTimerId);
    const std::string pane = t.PaneText();
    const std::string said = "The Server Log is kept in memory until there is room on disk in '" + at + "': ";
    EXPECT_EQ(Count(pane, said), 1u);
    EXPECT_TRUE(Has(pane, "\r\n" + said)) << "on a line of its own";
    std::string all;
    for (int i = 0; i < kLines; ++i)
        all += Line(i).substr(0, Line(i).size() - 1) + "\r\n";
    const std::size_t notice = pane.find(said);
    ASSERT_NE(notice, std::string::npos);
    const std::size_t noticeEnd = pane.find("\r\n", notice) + 2;
    std::string without = pane.substr(0, notice) + pane.substr(noticeEnd);
    EXPECT_TRUE(Has(without, all)) << "every line of the server's, in order and whole, around the notice";
    t->Core().OnClear();
}

// A line and a block far past 50,000 bytes reach the pane and the saved file whole, zero bytes included.
TEST(ViewerEndToEnd, LongLinesAndBlocksAreKeptWholeInThePaneAndTheSavedFile)
{
    std::string payload(300000, 'w');
    payload[1000] = '\0';
    for (int mode : {kTelnet, kPrefixed}) {
        SCOPED_TRACE(mode);
        PosixListener server;
        TestDialog t;
        t->Core().SetDemoMode(mode);
        ConnectTo(t, server.Port());
        const int peer = server.Accept();
        std::string wire = payload + "\n";
        if (mode == kPrefixed) {
            const auto size = static_cast<std::uint32_t>(payload.size() + 4);
            wire = std::string{static_cast<char>(size), static_cast<char>(size >> 8), static_cast<char>(size >> 16),
                               static_cast<char>(size >> 24)} + payload;
        }
        ASSERT_EQ(::send(peer, wire.data(), wire.size(), MSG_NOSIGNAL), static_cast<ssize_t>(wire.size()));
        const std::string entry = (mode == kTelnet ? "Received entire line: '"
                                                   : "Received entire datablock (300004 Bytes): '") + payload + "'\r\n";
        ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), entry); })) << "whole, with its closing quote";
        EXPECT_FALSE(Has(t.PaneText(), "<cut>"));
        EXPECT_TRUE(Has(SaveThroughTheMenu(t, "long-line"), entry));
        t->Core().OnCloseConnection();
        ::close(peer);
    }
}

TEST(ViewerEndToEnd, AServerThatOutrunsTheWindowIsSlowedAndLosesNothing)
{
    constexpr int kLines = 400000;  // about 40 MB: far more than the bound and the sockets' buffers hold
    FastServer server(kLines);
    TestDialog t;
    ConnectTo(t, server.listener.Port());
    // No ticks: the window shows nothing, so the worker must stop at the bound.
    ASSERT_TRUE(WaitFor([&] { return t->Core().PendingLogBytes() >= PendingLog::kBound; }, std::chrono::seconds(60)));
    const std::size_t slack = 2u << 20;  // what one receive's entries may add past the bound
    for (int i = 0; i < 50; ++i) {
        EXPECT_LE(t->Core().PendingLogBytes(), PendingLog::kBound + slack);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_LT(server.sent.load(), static_cast<std::uint64_t>(kLines) * 60) << "the server is held back";
    ASSERT_TRUE(TickUntil(t, [&] { return !t->Core().Worker().Running(); }, std::chrono::seconds(120)));
    t->OnTimer(kRefreshTimerId);
    EXPECT_FALSE(server.failed);
    std::string all;
    for (int i = 0; i < kLines; ++i)
        all += Line(i).substr(0, Line(i).size() - 1) + "\r\n";
    EXPECT_TRUE(Has(t.PaneText(), all)) << "nothing lost";
}

TEST(ViewerEndToEnd, ClosingTheWindowWhileAServerFloodsItEndsAtOnce)
{
    PosixListener listener;
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const int fd = listener.Accept();
        const std::string batch(65536, 'x');
        while (!stop && ::send(fd, batch.data(), batch.size(), MSG_NOSIGNAL) > 0) {
        }
        ::close(fd);
    });
    auto t = std::make_unique<TestDialog>();
    (*t)->show();
    ConnectTo(*t, listener.Port());
    ASSERT_TRUE(WaitFor([&] { return (*t)->Core().PendingLogBytes() >= PendingLog::kBound; }, std::chrono::seconds(60)));
    for (int i = 0; i < 5; ++i)
        (*t)->OnTimer(kRefreshTimerId);
    const auto start = std::chrono::steady_clock::now();
    (*t)->close();
    t.reset();
    // A bound for a hang, far above what a close takes, not a measurement.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    stop = true;
    flood.join();
}

TEST(ViewerEndToEnd, ConnectAndListenDoNothingWhenThePortBoxWasRefused)
{
    PosixListener server;
    TestDialog t;
    ConnectTo(t, server.Port());  // the previous port is one where a server listens
    int first = server.Accept();
    t->CloseConnectionButton()->click();
    ASSERT_TRUE(TickUntil(t, [&] { return !t->Core().Worker().Running(); }));
    ::close(first);
    t->OnTimer(kRefreshTimerId);  // the worker's last lines, which may have come after the last tick
    t->Core().OnClear();
    t.messages.clear();

    for (const char* port : {"12ab", ""}) {
        static_cast<QLineEdit*>(t->GetDlgItem(IDC_PORT))->setText(port);
        t->ConnectButton()->click();
        t->Core().OnListen();
        t->OnTimer(kRefreshTimerId);
        EXPECT_EQ(t.messages.size(), 2u) << port;
        EXPECT_EQ(t->Core().Engine().GetSocketCount(), 0u) << port;
        EXPECT_FALSE(t->Core().Worker().Running());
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
    t->Core().ConnectWhenShown(0x7F000001, server.Port());
    t->show();
    // The connect is queued behind the show: it runs once the event loop turns.
    ASSERT_TRUE(WaitFor([&] {
        QCoreApplication::processEvents();
        return t->Core().Engine().GetSocketCount() > 0;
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
    t->Core().ConnectWhenShown(0x7F000001, engine.port);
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

TEST(ViewerEndToEnd, AServerThatGoesAwayAndComesBackIsReconnectedAndCloseConnectionStopsTheTries)
{
    TestDialog t;
    t->Core().SetReconnect(true);
    int listener = ListenOn(0);
    const std::uint16_t port = PortOf(listener);
    ConnectTo(t, port);
    int peer = -1;
    ASSERT_TRUE(TickUntil(t, [&] { return (peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; }));
    SendAll(peer, "before the gap\n");
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "before the gap"); }));
    ::close(peer);
    ::close(listener);
    const std::string tries = "Reconnecting to 127.0.0.1 on Port " + std::to_string(port) + " in ";
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), tries + "1 s"); }));
    // Nobody listens: the try is refused, and the next waits twice as long.
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), tries + "2 s"); }, std::chrono::seconds(20)));
    EXPECT_TRUE(Has(t.PaneText(), "WSAECONNREFUSED"));

    listener = ListenOn(port);
    ASSERT_TRUE(TickUntil(t, [&] { return (peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; },
                          std::chrono::seconds(20)));
    SendAll(peer, "after the gap\n");
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "after the gap"); }));
    const std::string pane = t.PaneText();
    EXPECT_LT(pane.find("before the gap"), pane.find(tries + "1 s"));
    EXPECT_LT(pane.find(tries + "2 s"), pane.find("after the gap")) << "both sides of the gap kept, in order";

    // Once connected the back-off starts over; Close Connection while it waits ends the tries.
    ::close(peer);
    const size_t seen = t.PaneText().size();
    ASSERT_TRUE(TickUntil(t, [&] { return t.PaneText().find(tries + "1 s", seen) != std::string::npos; }));
    EXPECT_TRUE(t->Core().ReconnectPending());
    t->CloseConnectionButton()->click();
    t->OnTimer(kRefreshTimerId);
    EXPECT_TRUE(Has(t.PaneText(), "Reconnecting stopped.\r\n"));
    EXPECT_FALSE(t->Core().ReconnectPending());
    ::close(listener);
}

TEST(ViewerEndToEnd, ReconnectAutomaticallyIsOffUntilChosenAndTheChoiceIsRemembered)
{
    {
        TestDialog t;
        EXPECT_FALSE(t->Core().Reconnects());
        QAction* item = nullptr;
        for (QAction* a : t->findChildren<QAction*>())
            if (a->text() == "Reconnect automatically")
                item = a;
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isCheckable());
        item->trigger();
        EXPECT_TRUE(t->Core().Reconnects());
    }
    TestDialog next;
    EXPECT_TRUE(next->Core().Reconnects()) << "the next window starts as the user chose";
    next->Core().SetReconnect(false);
    TestDialog third;
    EXPECT_TRUE(third->Core().Reconnects()) << "only the menu's choice is remembered, not a run's";
    QSettings("Corvalen Software", "Orvandis Pro Viewer").remove("ReconnectAutomatically");
}
