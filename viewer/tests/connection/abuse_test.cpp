// The connection logic under abuse from real loopback peers: crowds, resets, peers that never read or
// trickle, oversized lines and blocks. After each case every descriptor, thread and child is accounted for.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "connection/receive_framing.h"
#include "tests/connection/viewer.h"

namespace {
using namespace std::chrono_literals;

// Open descriptors, threads and children of this process.
struct Resources {
    size_t fds = 0, threads = 0, children = 0;
    static Resources Now()
    {
        Resources r;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
            ++r.fds;
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            ++r.threads;
            std::ifstream in(task.path() / "children");
            for (int pid; in >> pid;)
                ++r.children;
        }
        return r;
    }
    bool operator==(const Resources& o) const { return fds == o.fds && threads == o.threads && children == o.children; }
};

// Checks at the end of a case that everything it opened or started is gone again.
class ResourceCheck : public ::testing::Test {
protected:
    // A sanitizer's runtime starts a helper thread with the first thread of the process: it is there
    // before the count is taken.
    Resources before = (std::thread([] {}).join(), Resources::Now());
    void TearDown() override
    {
        Resources after;
        EXPECT_TRUE(WaitFor([&] { return (after = Resources::Now()) == before; }, 20s))
            << "fds " << before.fds << " -> " << after.fds << ", threads " << before.threads << " -> " << after.threads
            << ", children " << before.children << " -> " << after.children;
    }
};

long RssKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// A client whose connect runs in the background (200 at once do not fit a listen queue).
int StartConnect(std::uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a = Loopback(port);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

// Whether the viewer has closed this client's connection (end of stream or reset), without waiting.
bool ClosedByViewer(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) != 1)
        return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) <= 0;
}

int Listeners(Viewer& v) { return v.engine.GetSocketCount() > 0 ? 1 : 0; }
}  // namespace

using ViewerAbuse = ResourceCheck;

TEST_F(ViewerAbuse, TwoHundredClientsAtOnce62ServedTheRestRefusedAndFreedSlotsServeAgain)
{
    Viewer v;
    const std::uint16_t port = v.Listen();
    // In waves of 50, each within the listen queue of 64: a larger burst only leaves the surplus in the
    // kernel's SYN retries for up to a minute, to be refused as it arrives.
    std::vector<int> served;
    for (int wave = 0; wave < 4; ++wave) {
        std::vector<int> clients;
        for (int i = 0; i < 50; ++i)
            clients.push_back(StartConnect(port));
        const size_t room = 62 - served.size(), expectServed = std::min<size_t>(room, clients.size());
        ASSERT_TRUE(WaitFor(
            [&] {
                size_t closed = 0;
                for (int fd : clients)
                    closed += ClosedByViewer(fd);
                return closed == clients.size() - expectServed &&
                       v.engine.GetSocketCount() == 1 + served.size() + expectServed;
            },
            30s))
            << "wave " << wave << ": " << v.engine.GetSocketCount() << " sockets";
        for (int fd : clients) {
            if (ClosedByViewer(fd))
                ::close(fd);
            else
                served.push_back(fd);
        }
    }
    EXPECT_TRUE(v.window.LogHas("ProcessEvent Error WSAECONNREFUSED: Connection refused\r\n"));
    ASSERT_EQ(served.size(), 62u);
    for (size_t i = 0; i < served.size(); ++i)
        SendAll(served[i], "client " + std::to_string(i) + " here\n");
    ASSERT_TRUE(WaitFor([&] { return v.window.LogHas("client 61 here\r\n") && v.window.LogHas("client 0 here\r\n"); }));

    // Ten leave; ten newcomers take their slots and are served.
    for (int i = 0; i < 10; ++i)
        ::close(served[i]);
    ASSERT_TRUE(WaitFor([&] { return v.engine.GetSocketCount() == 53; }));
    for (int i = 0; i < 10; ++i) {
        served[i] = PosixConnect(port);
        SendAll(served[i], "newcomer " + std::to_string(i) + "\n");
    }
    ASSERT_TRUE(WaitFor([&] { return v.window.LogHas("newcomer 9\r\n") && v.engine.GetSocketCount() == 63; }));
    EXPECT_EQ(Listeners(v), 1);
    v.control.OnCloseConnection();
    ASSERT_TRUE(v.WorkerEnded());
    for (int fd : served)
        ::close(fd);
}

TEST_F(ViewerAbuse, ClientsThatConnectAndResetInALoopLeaveTheOthersServedAndNothingBehind)
{
    Viewer v;
    const std::uint16_t port = v.Listen();
    int steady = PosixConnect(port);
    ASSERT_TRUE(WaitFor([&] { return v.engine.GetSocketCount() == 2; }));
    const Resources during = Resources::Now();
    const auto until = std::chrono::steady_clock::now() + 2s;
    int rounds = 0;
    while (std::chrono::steady_clock::now() < until) {
        ResetClose(PosixConnect(port));
        if (++rounds % 50 == 0)
            SendAll(steady, "still here " + std::to_string(rounds) + "\n");
    }
    SendAll(steady, "last\n");
    ASSERT_TRUE(v.WaitForLog("last\r\n"));
    EXPECT_TRUE(v.window.LogHas("still here 50\r\n")) << rounds << " rounds";
    ASSERT_TRUE(WaitFor([&] { return v.engine.GetSocketCount() == 2; })) << v.engine.GetSocketCount();
    EXPECT_TRUE(WaitFor([&] { return Resources::Now().fds == during.fds; })) << "descriptors stay flat";
    v.control.OnCloseConnection();
    ASSERT_TRUE(v.WorkerEnded());
    ::close(steady);
}

TEST_F(ViewerAbuse, APeerThatNeverReadsGetsNoMoreThanOnePendingSendAndTheViewerGoesOn)
{
    PosixListener server;
    Viewer v;
    int peer = v.ConnectTo(server);  // never reads
    ASSERT_TRUE(WaitFor([&] { return v.SendToAfterChange().size() == 1; }));
    v.window.sendToSelection = 0;
    v.window.fields.sendText = std::string(60000, 'x');
    const long rssBefore = RssKiB();
    for (int i = 0; i < 500 && !v.window.LogHas("WSA_IO_PENDING"); ++i)
        v.control.OnSend();  // each returns: the UI never waits for the peer
    EXPECT_TRUE(v.window.LogHas("WSA_IO_PENDING -> Error: A previous Send operation is still pending. This data will "
                                "not be sent.\r\n"))
        << v.window.Log().substr(0, 400);
    for (int i = 0; i < 200; ++i)
        v.control.OnSend();
    EXPECT_LT(RssKiB() - rssBefore, 64 * 1024) << "refused sends are not queued";
    SendAll(peer, "the server still talks\n");
    ASSERT_TRUE(v.WaitForLog("the server still talks\r\n"));
    v.control.OnCloseConnection();
    ASSERT_TRUE(v.WorkerEnded());
    ::close(peer);
}

TEST_F(ViewerAbuse, APeerThatSendsOneByteAtATimeIsFramedWhole)
{
    PosixListener server;
    Viewer v;
    v.demoMode = kTelnet;
    int peer = v.ConnectTo(server);
    for (char c : std::string("slow\n")) {
        SendAll(peer, std::string(1, c));
        std::this_thread::sleep_for(200ms);  // the trickle itself, not a synchronisation
    }
    ASSERT_TRUE(v.WaitForLog("Received entire line: 'slow'\r\n")) << v.window.Log();
    EXPECT_TRUE(v.window.LogHas("3 Bytes in RecvMemory. Waiting for linefeed...\r\n"));
    v.control.OnCloseConnection();
    ASSERT_TRUE(v.WorkerEnded());
    ::close(peer);
}

TEST_F(ViewerAbuse, A100MegabyteLineWithoutALineFeedIsDroppedInBoundedMemory)
{
    PosixListener server;
    Viewer v;
    v.demoMode = kTelnet;
    v.window.recordAtMost = 4096;  // the dropped line is shown whole, 16 MB of it each time
    int peer = v.ConnectTo(server);
    const long rssBefore = RssKiB();
    const std::string chunk(1 << 20, 'y');
    long peak = 0;
    for (int i = 0; i < 100; ++i) {
        SendAll(peer, chunk);
        peak = std::max(peak, RssKiB() - rssBefore);
    }
    SendAll(peer, "\nafter\n");
    ASSERT_TRUE(WaitFor([&] { return v.window.LogHas("Received entire line: 'after'\r\n"); }, 60s));
    EXPECT_TRUE(v.window.LogHas("Received a line of more than 16777216 bytes without a linefeed, dropped: 'yyy"));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // (Not under a sanitizer: AddressSanitizer's quarantine keeps freed blocks resident, ThreadSanitizer's
    // shadow memory grows with what is touched.)
    EXPECT_LT(peak, 96 * 1024) << "KiB above the start while 100 MB went by";
#endif
    EXPECT_TRUE(v.thread.Running()) << "the connection goes on";
    v.control.OnCloseConnection();
    ASSERT_TRUE(v.WorkerEnded());
    ::close(peer);
}

TEST_F(ViewerAbuse, BlockSizesThatCannotBeFramedCloseTheConnectionWithAClearLine)
{
    struct Case {
        std::uint32_t size;
        const char* line;
    } cases[] = {
        {0, "Invalid block size 0 (smaller than its own 4 bytes): connection closed.\r\n"},
        {1, "Invalid block size 1 (smaller than its own 4 bytes): connection closed.\r\n"},
        {3, "Invalid block size 3 (smaller than its own 4 bytes): connection closed.\r\n"},
        {(16u << 20) + 1, "Block size 16777217 is larger than the limit of 16777216 bytes: connection closed.\r\n"},
        {0xFFFFFFFFu, "Block size 4294967295 is larger than the limit of 16777216 bytes: connection closed.\r\n"},
    };
    for (const Case& c : cases) {
        PosixListener server;
        Viewer v;
        v.demoMode = kPrefixed;
        int peer = v.ConnectTo(server);
        const std::string field = {static_cast<char>(c.size), static_cast<char>(c.size >> 8),
                                   static_cast<char>(c.size >> 16), static_cast<char>(c.size >> 24)};
        SendAll(peer, field + "some bytes");
        ASSERT_TRUE(v.WorkerEnded()) << c.size;
        EXPECT_TRUE(v.window.LogHas(std::string(c.line) + "Connection abandoned.\r\n")) << v.window.Log();
        ::close(peer);
    }
}
