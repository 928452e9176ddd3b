// Winsock's network-event rules, proved on real loopback connections.
#include <gtest/gtest.h>


#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <string>

#include "winapi/tests/support/loopback.h"
#include "winapi/kernel/synchronization.h"
#include "winapi/winsock/winsock.h"

namespace {
using namespace ws;

std::string Receive(SOCKET s, std::uint32_t room)
{
    std::string buffer(room, '\0');
    WSABUF b{room, buffer.data()};
    DWORD got = 0, flags = 0;
    if (WSARecv(s, &b, 1, &got, &flags, nullptr, nullptr) != 0)
        return "";
    buffer.resize(got);
    return buffer;
}

// Sends until the network takes no more; the bytes it took.
size_t FillSendBuffer(SOCKET s)
{
    std::string chunk(1 << 16, 'w');
    WSABUF b{static_cast<std::uint32_t>(chunk.size()), chunk.data()};
    DWORD sent = 0;
    size_t total = 0;
    while (WSASend(s, &b, 1, &sent, 0, nullptr, nullptr) == 0)
        total += sent;
    return total;
}

// Reads and drops bytes on the POSIX side.
void Drain(int fd, size_t bytes)
{
    std::string sink(1 << 16, '\0');
    for (size_t drained = 0; drained < bytes;)
        drained += static_cast<size_t>(::recv(fd, sink.data(), sink.size(), 0));
}

// A ws client connected to a POSIX peer, with its FD_CONNECT and first FD_WRITE already taken.
struct ClientPair {
    PosixListener listener;
    SelectedSocket client;
    int peer = -1;
    WSANETWORKEVENTS firstEvents{};
    ClientPair()
    {
        sockaddr_in a = Loopback(listener.Port());
        EXPECT_EQ(ws::connect(client.s, reinterpret_cast<sockaddr*>(&a), sizeof a), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        peer = listener.Accept();
        firstEvents = client.Next();
    }
    ~ClientPair()
    {
        if (peer >= 0)
            ClosePeer(peer);
    }
};
}  // namespace

TEST(WinsockEvents, ConnectRecordsFdConnectAndOneFdWrite)
{
    ClientPair pair;
    EXPECT_EQ(pair.firstEvents.lNetworkEvents, FD_CONNECT | FD_WRITE);
    EXPECT_EQ(pair.firstEvents.iErrorCode[FD_CONNECT_BIT], 0);
    EXPECT_FALSE(pair.client.SignalledNow()) << "FD_WRITE is not repeated without a blocked send";
    char byte = 'x';
    WSABUF b{1, &byte};
    DWORD sent = 0;
    EXPECT_EQ(WSASend(pair.client.s, &b, 1, &sent, 0, nullptr, nullptr), 0);
    EXPECT_FALSE(pair.client.SignalledNow());
}

TEST(WinsockEvents, RefusedConnectCarriesItsError)
{
    SelectedSocket client;
    sockaddr_in a = Loopback(ClosedPort());
    ws::connect(client.s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    WSANETWORKEVENTS ne = client.Next();
    EXPECT_EQ(ne.lNetworkEvents, FD_CONNECT);
    EXPECT_EQ(ne.iErrorCode[FD_CONNECT_BIT], WSAECONNREFUSED);
}

TEST(WinsockEvents, FdReadIsRecordedAgainAfterEachReceiveWhileDataRemains)
{
    ClientPair pair;
    SendAll(pair.peer, std::string(100, 'a'));
    WSANETWORKEVENTS ne = pair.client.Next();
    EXPECT_EQ(ne.lNetworkEvents, FD_READ);
    EXPECT_FALSE(pair.client.SignalledNow()) << "no new FD_READ before a receive";
    EXPECT_EQ(Receive(pair.client.s, 10).size(), 10u);
    EXPECT_EQ(pair.client.Next().lNetworkEvents, FD_READ) << "a partial read re-records FD_READ";
    EXPECT_EQ(Receive(pair.client.s, 1000).size(), 90u);
    EXPECT_FALSE(pair.client.SignalledNow());
}

TEST(WinsockEvents, ZeroTimeoutWaitSeesDataThatArrived)
{
    ClientPair pair;
    SendAll(pair.peer, "hello");
    EXPECT_TRUE(WaitFor([&] { return pair.client.SignalledNow(); }));
}

TEST(WinsockEvents, EveryByteIsReceivedBeforeAnOrderlyClose)
{
    ClientPair pair;
    const std::string data(1 << 20, 'z');
    std::thread writer([&] {
        SendAll(pair.peer, data);
        ClosePeer(pair.peer);
    });
    size_t received = 0;
    bool closed = false;
    while (!closed) {
        WSANETWORKEVENTS ne = pair.client.Next();
        ASSERT_NE(ne.lNetworkEvents, 0) << "stalled after " << received << " bytes";
        if (ne.lNetworkEvents & FD_READ)
            received += Receive(pair.client.s, 65536).size();
        if (ne.lNetworkEvents & FD_CLOSE) {
            EXPECT_EQ(received, data.size()) << "FD_CLOSE before the last byte";
            EXPECT_EQ(ne.iErrorCode[FD_CLOSE_BIT], 0);
            closed = true;
        }
    }
    writer.join();
    pair.peer = -1;
}

TEST(WinsockEvents, ResetAfterDataGivesReadAndCloseTogether)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine's closesocket after SO_LINGER 0 closes in order; Windows resets the connection (an abortive close)";
    ClientPair pair;
    SendAll(pair.peer, "last words");
    ASSERT_TRUE(WaitFor([&] { return pair.client.SignalledNow(); }));
    ResetClose(pair.peer);
    pair.peer = -1;
    WSANETWORKEVENTS ne{};
    ASSERT_TRUE(WaitFor([&] {
        WSANETWORKEVENTS more = pair.client.Next(std::chrono::milliseconds(0));
        ne.lNetworkEvents |= more.lNetworkEvents;
        if (more.lNetworkEvents & FD_CLOSE)
            ne.iErrorCode[FD_CLOSE_BIT] = more.iErrorCode[FD_CLOSE_BIT];
        return (ne.lNetworkEvents & FD_CLOSE) != 0;
    }));
    EXPECT_EQ(ne.lNetworkEvents, FD_READ | FD_CLOSE);
    EXPECT_EQ(ne.iErrorCode[FD_CLOSE_BIT], WSAECONNRESET);
    EXPECT_EQ(Receive(pair.client.s, 100), "last words");
}

TEST(WinsockEvents, LocalShutdownAloneNeverRecordsFdClose)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine records no FD_CLOSE after a local shutdown of both directions, not even once the peer closes; Windows records it when the peer closes";
    ClientPair pair;
    EXPECT_EQ(ws::shutdown(pair.client.s, SD_BOTH), 0);
    EXPECT_FALSE(pair.client.SignalledNow());
    SendAll(pair.peer, "ignored");  // data after a local shutdown is discarded
    char byte;
    EXPECT_EQ(::recv(pair.peer, &byte, 1, 0), 0) << "the peer sees the shutdown";
    EXPECT_FALSE(pair.client.SignalledNow());
    ClosePeer(pair.peer);
    pair.peer = -1;
    WSANETWORKEVENTS ne = pair.client.Next();
    EXPECT_EQ(ne.lNetworkEvents, FD_CLOSE) << "FD_CLOSE comes when the peer closes";
}

TEST(WinsockEvents, FdWriteComesBackAfterABlockedSend)
{
    ClientPair pair;
    size_t total = FillSendBuffer(pair.client.s);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    EXPECT_FALSE(pair.client.SignalledNow());
    Drain(pair.peer, total);
    EXPECT_EQ(pair.client.Next().lNetworkEvents, FD_WRITE);
}

TEST(WinsockEvents, SendToAResetPeerFailsWithoutSigpipe)
{
    ClientPair pair;
    ResetClose(pair.peer);
    pair.peer = -1;
    ASSERT_NE(pair.client.Next().lNetworkEvents & FD_CLOSE, 0);
    char byte = 'x';
    WSABUF b{1, &byte};
    DWORD sent = 0;
    int rc = 0;
    for (int i = 0; i < 3 && rc == 0; ++i)
        rc = WSASend(pair.client.s, &b, 1, &sent, 0, nullptr, nullptr);
    EXPECT_EQ(rc, SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
}

namespace {
int RefuseAll(WSABUF*, WSABUF*, LPQOS, LPQOS, WSABUF*, WSABUF*, GROUP*, DWORD_PTR) { return CF_REJECT; }

int AcceptFromLoopback(WSABUF* caller, WSABUF*, LPQOS, LPQOS, WSABUF*, WSABUF*, GROUP*, DWORD_PTR seen)
{
    const auto* peer = reinterpret_cast<const sockaddr_in*>(caller->buf);
    *reinterpret_cast<std::uint32_t*>(seen) = peer->sin_addr.s_addr;
    return CF_ACCEPT;
}
}  // namespace

TEST(WinsockEvents, AcceptIsRecordedWhileAConnectionWaitsAndTheConditionCanRefuse)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine closes a connection its accept condition refused in order; Windows resets it";
    SelectedSocket server;
    sockaddr_in a = Loopback(0);
    ASSERT_EQ(ws::bind(server.s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(ws::listen(server.s, 8), 0);
    int length = sizeof a;
    ASSERT_EQ(ws::getsockname(server.s, reinterpret_cast<sockaddr*>(&a), &length), 0);
    const std::uint16_t port = ntohs(a.sin_port);

    int first = PosixConnect(port);
    int second = PosixConnect(port);
    EXPECT_EQ(server.Next().lNetworkEvents, FD_ACCEPT);
    EXPECT_FALSE(server.SignalledNow()) << "not again before an accept";

    EXPECT_EQ(WSAAccept(server.s, nullptr, nullptr, &RefuseAll, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    char byte;
    EXPECT_EQ(::recv(first, &byte, 1, 0), -1) << "the refused peer is reset";
    EXPECT_EQ(LastPeerError(), kPeerReset);

    EXPECT_EQ(server.Next().lNetworkEvents, FD_ACCEPT) << "re-enabled by the accept while another waits";
    std::uint32_t seen = 0;
    sockaddr_in peer{};
    int peerLength = sizeof peer;
    SOCKET accepted = WSAAccept(server.s, reinterpret_cast<sockaddr*>(&peer), &peerLength, &AcceptFromLoopback,
                                reinterpret_cast<std::uintptr_t>(&seen));
    ASSERT_NE(accepted, INVALID_SOCKET);
    EXPECT_NE(accepted, 0u);
    EXPECT_EQ(seen, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
    SelectedSocket connection(accepted);
    EXPECT_EQ(connection.Next().lNetworkEvents, FD_WRITE) << "an accepted connection can write at once";
    ClosePeer(first);
    ClosePeer(second);
}

TEST(WinsockEvents, SixtyFourHandlesWaitTogetherAndTheLowestSignalledWins)
{
    std::vector<WSAEVENT> events;
    HANDLE timer = CreateWaitableTimerA(nullptr, 0, nullptr);
    events.push_back(timer);
    for (int i = 1; i < 64; ++i)
        events.push_back(WSACreateEvent());
    EXPECT_EQ(WSAWaitForMultipleEvents(64, events.data(), 0, 0, 0), WSA_WAIT_TIMEOUT);
    WSASetEvent(events[40]);
    WSASetEvent(events[17]);
    EXPECT_EQ(WSAWaitForMultipleEvents(64, events.data(), 0, 0, 0), WSA_WAIT_EVENT_0 + 17);
    EXPECT_EQ(WSAWaitForMultipleEvents(64, events.data(), 0, 0, 0), WSA_WAIT_EVENT_0 + 17) << "events are not reset";
    // The timer fires on the system's clock tick, not at once: the wait for it holds the others back.
    WSAResetEvent(events[17]);
    WSAResetEvent(events[40]);
    LARGE_INTEGER soon;
    soon.QuadPart = -1;
    SetWaitableTimer(timer, &soon, 0, nullptr, nullptr, 0);
    EXPECT_EQ(WSAWaitForMultipleEvents(64, events.data(), 0, INFINITE, 0), WSA_WAIT_EVENT_0);
    WSASetEvent(events[17]);
    EXPECT_EQ(WSAWaitForMultipleEvents(64, events.data(), 0, 0, 0), WSA_WAIT_EVENT_0 + 17) << "the timer's signal was consumed";
    WSAResetEvent(events[17]);
    EXPECT_EQ(WSAWaitForMultipleEvents(64, events.data(), 0, 50, 0), WSA_WAIT_TIMEOUT);

    events.push_back(WSACreateEvent());
    EXPECT_EQ(WSAWaitForMultipleEvents(65, events.data(), 0, 0, 0), WSA_WAIT_FAILED);
    EXPECT_EQ(WSAGetLastError(), WSA_INVALID_PARAMETER);
    CloseHandle(timer);
    for (size_t i = 1; i < events.size(); ++i)
        WSACloseEvent(events[i]);
}

TEST(WinsockEvents, EventSelectRecordsAConditionThatAlreadyHolds)
{
    PosixListener listener;
    SOCKET s = ws::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(listener.Port());
    ASSERT_EQ(ws::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "blocking before any selection";
    int peer = listener.Accept();
    SendAll(peer, "waiting");
    WSAEVENT event = WSACreateEvent();
    // Selected after the data came: the selection itself records FD_READ.
    ASSERT_TRUE(WaitFor([&] {
        WSAEventSelect(s, event, FD_ALL_EVENTS);
        return WSAWaitForMultipleEvents(1, &event, 0, 0, 0) == WSA_WAIT_EVENT_0;
    }));
    WSANETWORKEVENTS ne{};
    ASSERT_EQ(WSAEnumNetworkEvents(s, event, &ne), 0);
    EXPECT_TRUE(ne.lNetworkEvents & FD_READ);
    ws::closesocket(s);
    WSACloseEvent(event);
    ClosePeer(peer);
}

TEST(WinsockEvents, ASecondSelectionRecordsWhatAlreadyHolds)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine's WSAEventSelect does not record FD_READ or FD_ACCEPT for what already waits; Windows does";
    ClientPair pair;
    SendAll(pair.peer, "unread");
    ASSERT_EQ(pair.client.Next().lNetworkEvents, FD_READ);
    WSAEVENT other = WSACreateEvent();
    for (WSAEVENT target : {other, pair.client.event}) {
        ASSERT_EQ(WSAEventSelect(pair.client.s, target, FD_ALL_EVENTS), 0);
        WSANETWORKEVENTS ne{};
        ASSERT_EQ(WSAWaitForMultipleEvents(1, &target, 0, 0, 0), WSA_WAIT_EVENT_0);
        ASSERT_EQ(WSAEnumNetworkEvents(pair.client.s, target, &ne), 0);
        EXPECT_TRUE(ne.lNetworkEvents & FD_READ) << "data that waits is recorded by the new selection";
    }
    WSACloseEvent(other);

    SelectedSocket server;
    sockaddr_in a = Loopback(0);
    ASSERT_EQ(ws::bind(server.s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(ws::listen(server.s, 8), 0);
    int length = sizeof a;
    ws::getsockname(server.s, reinterpret_cast<sockaddr*>(&a), &length);
    int client = PosixConnect(ntohs(a.sin_port));
    ASSERT_EQ(server.Next().lNetworkEvents, FD_ACCEPT);
    ASSERT_EQ(WSAEventSelect(server.s, server.event, FD_ALL_EVENTS), 0);
    EXPECT_EQ(server.Next(std::chrono::milliseconds(0)).lNetworkEvents, FD_ACCEPT) << "a pending connection too";
    ClosePeer(client);
}

TEST(WinsockEvents, AResetThatACallMetFirstIsStillReportedAsAReset)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine's closesocket after SO_LINGER 0 closes in order; Windows resets the connection (an abortive close)";
    struct Case {
        const char* call;
        bool send;
    };
    for (Case c : {Case{"receive", false}, Case{"send", true}}) {
        SCOPED_TRACE(c.call);
        ClientPair pair;
        ResetClose(pair.peer);
        pair.peer = -1;
        char byte = 'x';
        WSABUF b{1, &byte};
        DWORD n = 0, flags = 0;
        ASSERT_TRUE(WaitFor([&] {
            int rc = c.send ? WSASend(pair.client.s, &b, 1, &n, 0, nullptr, nullptr)
                            : WSARecv(pair.client.s, &b, 1, &n, &flags, nullptr, nullptr);
            return rc != 0 && WSAGetLastError() != WSAEWOULDBLOCK;
        }));
        EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
        WSANETWORKEVENTS ne = pair.client.Next();
        EXPECT_EQ(ne.lNetworkEvents, FD_CLOSE);
        EXPECT_EQ(ne.iErrorCode[FD_CLOSE_BIT], WSAECONNRESET) << "not an orderly close";
    }
}

namespace {
// Waits on the socket's event on another thread, so that what happens next must wake a wait that
// is already blocked.
struct BlockedWait {
    std::atomic<bool> waiting{false};
    std::atomic<DWORD> result{WSA_WAIT_FAILED};
    std::thread thread;
    explicit BlockedWait(WSAEVENT event)
        : thread([this, event] {
              waiting = true;
              result = WSAWaitForMultipleEvents(1, &event, 0, 20000, 0);
          })
    {
        WaitFor([&] { return waiting.load(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // room for the wait to block
    }
    ~BlockedWait()
    {
        if (thread.joinable())
            thread.join();
    }
    DWORD Result()
    {
        thread.join();
        return result;
    }
};
}  // namespace

TEST(WinsockEvents, AfterThePeersHalfCloseABlockedWaitStillSeesRoomToSendAndAReset)
{
    {
        SCOPED_TRACE("room for a blocked send");
        ClientPair pair;
        SendAll(pair.peer, "before the end");
        ::shutdown(pair.peer, SHUT_WR);
        ASSERT_TRUE(WaitFor([&] { return pair.client.SignalledNow(); }));
        ASSERT_EQ(pair.client.Next().lNetworkEvents, FD_READ);  // taken, not read
        size_t total = FillSendBuffer(pair.client.s);
        ASSERT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
        BlockedWait wait(pair.client.event);
        Drain(pair.peer, total);
        EXPECT_EQ(wait.Result(), WSA_WAIT_EVENT_0);
        WSANETWORKEVENTS ne{};
        WSAEnumNetworkEvents(pair.client.s, pair.client.event, &ne);
        EXPECT_EQ(ne.lNetworkEvents, FD_WRITE);
    }
    if (!UnderWine()) {  // under Wine: Wine's closesocket after SO_LINGER 0 closes in order; Windows resets the connection (an abortive close)
        SCOPED_TRACE("a reset");
        ClientPair pair;
        SendAll(pair.peer, "before the end");
        ::shutdown(pair.peer, SHUT_WR);
        ASSERT_TRUE(WaitFor([&] { return pair.client.SignalledNow(); }));
        ASSERT_EQ(pair.client.Next().lNetworkEvents, FD_READ);
        BlockedWait wait(pair.client.event);
        ResetClose(pair.peer);
        pair.peer = -1;
        EXPECT_EQ(wait.Result(), WSA_WAIT_EVENT_0);
        WSANETWORKEVENTS ne{};
        WSAEnumNetworkEvents(pair.client.s, pair.client.event, &ne);
        EXPECT_EQ(ne.lNetworkEvents, FD_CLOSE);
        EXPECT_EQ(ne.iErrorCode[FD_CLOSE_BIT], WSAECONNRESET);
    }
}

TEST(WinsockEvents, ClosingASocketThatAnotherThreadWaitsOnReachesThePeerAtOnce)
{
    ClientPair pair;
    BlockedWait wait(pair.client.event);
    ws::closesocket(pair.client.s);
    pair.client.s = INVALID_SOCKET;
    pollfd p{pair.peer, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the peer saw nothing while the wait went on";
    char byte;
    EXPECT_EQ(::recv(pair.peer, &byte, 1, 0), 0);
    WSASetEvent(pair.client.event);  // ends the wait
    EXPECT_EQ(wait.Result(), WSA_WAIT_EVENT_0);
}
