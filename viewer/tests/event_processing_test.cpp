// The engine's event processing and sending, on real loopback connections.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "winapi/tests/support/loopback.h"
#include "net/socket_engine.h"

namespace {
const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);
constexpr DWORD kBoundedWait = 10000;  // a call that should find an event never waits longer than this

struct Pass {
    DWORD rc = 0;
    std::uint32_t events = 0, peer = 0, received = 0, sent = 0;
    ws::SOCKET sock = 0;
    RecvMemory* memory = nullptr;
    std::string data;  // what the memory held, taken out as a framing would

    bool Empty() const { return events == 0 && peer == 0 && sock == 0 && !memory && received == 0 && sent == 0; }
};

Pass Process(CSocketEngine& engine)
{
    Pass p;
    p.rc = engine.ProcessEvents(&p.events, &p.peer, &p.sock, &p.memory, &p.received, &p.sent);
    if (p.memory) {
        p.data.assign(reinterpret_cast<const char*>(p.memory->GetData()), p.memory->GetSize());
        p.memory->RemoveFront(0xFFFFFFFF);
    }
    return p;
}

// Calls ProcessEvents until a pass satisfies the condition (at most limit passes).
template <typename Condition>
Pass ProcessUntil(CSocketEngine& engine, Condition done, int limit = 1000)
{
    Pass p;
    for (int i = 0; i < limit; ++i) {
        p = Process(engine);
        if (done(p))
            return p;
    }
    ADD_FAILURE() << "no such pass in " << limit << " calls; last rc " << p.rc << " events " << p.events;
    return p;
}

// A server engine on a free loopback port.
struct Server {
    CSocketEngine engine;
    std::uint16_t port = ClosedPort();
    explicit Server(DWORD idleSeconds = 0, DWORD waitTimeout = kBoundedWait)
    {
        EXPECT_EQ(engine.Listen(kLoopback, port, waitTimeout, idleSeconds), 0u);
    }
    // Connects a POSIX client and serves the accept; the accepted socket.
    ws::SOCKET Accept(int& client)
    {
        client = PosixConnect(port);
        Pass p = ProcessUntil(engine, [](const Pass& q) { return (q.events & FD_ACCEPT) != 0; });
        EXPECT_EQ(p.rc, 0u);
        EXPECT_EQ(p.peer, kLoopback);
        return p.sock;
    }
};


std::string ReadToEnd(int fd)
{
    std::string all;
    char buffer[65536];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        all.append(buffer, static_cast<size_t>(n));
    return all;
}
}  // namespace

TEST(EventProcessing, AnEmptyTableReturnsAtOnce)
{
    CSocketEngine engine;
    Pass p = Process(engine);
    EXPECT_EQ(p.rc, 10057u);
    EXPECT_TRUE(p.Empty());
}

TEST(EventProcessing, AnotherThreadsCloseAllEndsAnInfiniteWaitWithNothingServed)
{
    Server server(0, INFINITE);
    std::atomic<bool> calling{false};
    auto pass = std::async(std::launch::async, [&] {
        calling = true;
        return Process(server.engine);
    });
    ASSERT_TRUE(WaitFor([&] { return calling.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // room for the wait to block
    EXPECT_EQ(server.engine.CloseAll(), 0u);
    Pass p = pass.get();
    EXPECT_EQ(p.rc, 0u);
    EXPECT_TRUE(p.Empty());
    EXPECT_EQ(Process(server.engine).rc, 10057u);
}

TEST(EventProcessing, AnIdleClientIsShutDownAndItsCloseCarriesTheTimeoutMark)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine records no FD_CLOSE after a local shutdown of both directions, not even once the peer closes; Windows records it when the peer closes";
    Server server(1, INFINITE);
    int client = -1;
    ws::SOCKET s = server.Accept(client);
    EXPECT_EQ(server.engine.GetState(), ENGINE_SERVER | ENGINE_CONNECTED);
    // The client closes once the server has shut the connection down.
    std::thread peer([&] {
        ReadToEnd(client);
        ClosePeer(client);
    });
    Pass p = ProcessUntil(server.engine, [](const Pass& q) { return (q.events & FD_CLOSE) != 0; });
    peer.join();
    EXPECT_EQ(p.rc, 0u);
    EXPECT_EQ(p.events, static_cast<std::uint32_t>(FD_CLOSE) | FD_TIMEOUT);
    EXPECT_EQ(p.sock, s);

    auto next = std::async(std::launch::async, [&] { return Process(server.engine); });
    EXPECT_TRUE(WaitFor([&] { return server.engine.GetState() == ENGINE_SERVER; })) << "removed by the next call";
    EXPECT_EQ(server.engine.GetSocketCount(), 1u);
    server.engine.CloseAll();
    EXPECT_EQ(next.get().rc, 0u);
}

TEST(EventProcessing, TwoClientsWithDataWaitingAreServedInTurn)
{
    Server server;
    int clients[2];
    ws::SOCKET sockets[2] = {server.Accept(clients[0]), server.Accept(clients[1])};
    std::atomic<bool> stop{false};
    std::atomic<int> full{0};
    std::vector<std::thread> writers;
    for (int fd : clients)
        writers.emplace_back([&, fd] {
            SetNonBlocking(fd);
            const std::string chunk(65536, 'd');
            bool counted = false;
            while (!stop) {
                if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) {
                    if (LastPeerError() != kPeerWouldBlock)
                        return;
                    if (!counted) {
                        counted = true;
                        ++full;  // the connection is full: data waits for the server
                    }
                    pollfd p{fd, POLLOUT, 0};
                    ::poll(&p, 1, 20);
                }
            }
        });
    ASSERT_TRUE(WaitFor([&] { return full.load() == 2; }));

    std::vector<ws::SOCKET> served;
    while (served.size() < 12) {
        Pass p = Process(server.engine);
        ASSERT_EQ(p.rc, 0u);
        if (p.received > 0)
            served.push_back(p.sock);
    }
    stop = true;
    for (auto& t : writers)
        t.join();
    for (size_t i = 1; i < served.size(); ++i)
        EXPECT_NE(served[i], served[i - 1]) << "served twice in a row at call " << i;
    EXPECT_TRUE(served[0] == sockets[0] || served[0] == sockets[1]);
    for (int fd : clients)
        ClosePeer(fd);
}

TEST(EventProcessing, AFullTableRefusesTheNextClient)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine closes a connection its accept condition refused in order; Windows resets it";
    Server server;
    std::vector<int> clients(62);
    for (int& fd : clients)
        fd = PosixConnect(server.port);
    ProcessUntil(server.engine, [&](const Pass& q) {
        EXPECT_EQ(q.rc, 0u);
        return server.engine.GetSocketCount() == 63;
    });
    int extra = PosixConnect(server.port);
    Pass p = ProcessUntil(server.engine, [](const Pass& q) { return q.rc != 0; });
    EXPECT_EQ(p.rc, 10061u);
    EXPECT_EQ(p.events, static_cast<std::uint32_t>(FD_ACCEPT));
    EXPECT_EQ(p.sock, 0u);
    EXPECT_EQ(p.peer, 0u);
    EXPECT_EQ(server.engine.GetSocketCount(), 63u);
    char byte;
    EXPECT_EQ(::recv(extra, &byte, 1, 0), -1) << "the refused client is reset";
    ClosePeer(extra);
    for (int fd : clients)
        ClosePeer(fd);
}

TEST(EventProcessing, DataBeforeAResetIsHandedOutWithTheCloseAndTheRecordGoesNextCall)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine's closesocket after SO_LINGER 0 closes in order; Windows resets the connection (an abortive close)";
    Server server(0, 300);
    int client = -1;
    ws::SOCKET s = server.Accept(client);
    ProcessUntil(server.engine, [](const Pass& q) { return q.rc == ERROR_TIMEOUT; });  // nothing left
    SendAll(client, "last words");
    ResetClose(client);
    Pass p = Process(server.engine);
    EXPECT_EQ(p.rc, 10054u);
    EXPECT_EQ(p.events, static_cast<std::uint32_t>(FD_READ | FD_CLOSE));
    EXPECT_EQ(p.sock, s);
    EXPECT_EQ(p.data, "last words");
    EXPECT_EQ(server.engine.GetSocketCount(), 2u) << "kept until the next call";
    EXPECT_EQ(Process(server.engine).rc, ERROR_TIMEOUT);
    EXPECT_EQ(server.engine.GetSocketCount(), 1u);
    EXPECT_EQ(server.engine.GetState(), ENGINE_SERVER);
}

TEST(EventProcessing, EveryByteOfAStreamIsHandedOutBeforeItsClose)
{
    Server server;
    int client = -1;
    server.Accept(client);
    const std::string data = [] {
        std::string d(1 << 20, '\0');
        for (size_t i = 0; i < d.size(); ++i)
            d[i] = static_cast<char>('a' + i % 26);
        return d;
    }();
    std::thread writer([&] {
        SendAll(client, data);
        ClosePeer(client);
    });
    std::string received;
    Pass p = ProcessUntil(server.engine, [&](const Pass& q) {
        EXPECT_EQ(q.received, q.data.size());
        received += q.data;
        return (q.events & FD_CLOSE) != 0 || q.rc != 0;
    }, 100000);
    writer.join();
    EXPECT_EQ(p.rc, 0u);
    EXPECT_TRUE(received == data) << received.size() << " of " << data.size() << " bytes before the close";
}

TEST(EventProcessing, ARestTheNetworkDidNotTakeIsSentOnLaterWriteEvents)
{
    Server server;
    int client = -1;
    ws::SOCKET s = server.Accept(client);
    ProcessUntil(server.engine, [](const Pass& q) { return q.rc == ERROR_TIMEOUT || (q.events & FD_WRITE); });
    std::string data(16 << 20, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    ASSERT_EQ(server.engine.SendTo(s, data.data(), static_cast<std::uint32_t>(data.size())), 10035u);
    EXPECT_EQ(server.engine.SendTo(s, "lost", 4), 997u) << "one rest at a time";

    auto reader = std::async(std::launch::async, [&] {
        std::string all;
        char buffer[65536];
        while (all.size() < data.size()) {
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            all.append(buffer, static_cast<size_t>(n));
        }
        return all;
    });
    std::uint64_t sentLater = 0;
    ProcessUntil(server.engine, [&](const Pass& q) {
        EXPECT_EQ(q.rc, 0u);
        sentLater += q.sent;
        return server.engine.SendTo(s, "", 0) == 0;  // 997 while a rest is queued
    }, 100000);
    EXPECT_GT(sentLater, 0u);
    EXPECT_TRUE(reader.get() == data) << "every byte, in order, and nothing of the refused send";
    ClosePeer(client);
}

TEST(EventProcessing, SendToRefusesWhatCannotBeSentTo)
{
    {
        SCOPED_TRACE("a server without clients; an unknown socket");
        Server server;
        EXPECT_EQ(server.engine.SendTo(0x1234, "x", 1), 10057u);
        int client = -1;
        server.Accept(client);
        EXPECT_EQ(server.engine.SendTo(0x1234, "x", 1), 87u);
        ClosePeer(client);
    }
    {
        SCOPED_TRACE("a client still connecting");
        PosixListener listener;
        CSocketEngine engine;
        ASSERT_EQ(engine.Connect(kLoopback, listener.Port(), kBoundedWait, 0), 0u);
        SocketAddressList list;
        engine.GetConnectedSockets(list);
        EXPECT_EQ(engine.SendTo(list.SocketAt(0), "x", 1), 10057u);
        Pass p = Process(engine);
        EXPECT_EQ(p.rc, 0u);
        EXPECT_TRUE(p.events & FD_CONNECT);
        EXPECT_EQ(engine.GetState(), ENGINE_CLIENT | ENGINE_CONNECTED);
        EXPECT_EQ(engine.SendTo(p.sock, "x", 1), 0u);
    }
    {
        SCOPED_TRACE("a connection shut down for idleness");
        Server server(1, 200);
        int client = -1;
        ws::SOCKET s = server.Accept(client);
        // Passes go on until the idle check has shut the connection down and the client has seen it.
        std::atomic<bool> ended{false};
        std::string got = "unread";
        std::thread peer([&] {
            got = ReadToEnd(client);
            ended = true;
        });
        ProcessUntil(server.engine, [&](const Pass&) { return ended.load(); });
        peer.join();
        EXPECT_EQ(got, "");
        EXPECT_EQ(server.engine.SendTo(s, "x", 1), 10058u);
        ClosePeer(client);
    }
}

TEST(EventProcessing, ARefusedConnectIsReportedWithTheConnectionThenTheTableIsEmpty)
{
    CSocketEngine engine;
    ASSERT_EQ(engine.Connect(kLoopback, ClosedPort(), kBoundedWait, 0), 0u);
    Pass p = Process(engine);
    EXPECT_EQ(p.rc, 10061u);
    EXPECT_EQ(p.events, static_cast<std::uint32_t>(FD_CONNECT));
    EXPECT_NE(p.sock, 0u);
    EXPECT_EQ(p.peer, kLoopback);
    EXPECT_EQ(engine.GetState(), 0u);
    EXPECT_EQ(Process(engine).rc, 10057u);
}

TEST(EventProcessing, HandedOutMemoryOutlivesACloseAllUntilTheNextCall)
{
    Server server;
    int client = -1;
    server.Accept(client);
    SendAll(client, "still readable");
    std::uint32_t events = 0, peer = 0, received = 0, sent = 0;
    ws::SOCKET sock = 0;
    RecvMemory* memory = nullptr;
    for (int i = 0; i < 100 && memory == nullptr; ++i)
        server.engine.ProcessEvents(&events, &peer, &sock, &memory, &received, &sent);
    ASSERT_NE(memory, nullptr);
    std::thread([&] { EXPECT_EQ(server.engine.CloseAll(), 0u); }).join();
    ASSERT_EQ(server.engine.GetSocketCount(), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory->GetData()), memory->GetSize()), "still readable");
    memory->RemoveFront(0xFFFFFFFF);  // the worker consumes it as a framing does
    EXPECT_EQ(server.engine.ProcessEvents(&events, &peer, &sock, &memory, &received, &sent), 10057u);
    EXPECT_EQ(memory, nullptr);
    ClosePeer(client);
}

TEST(EventProcessing, StateAndCountCanBeReadFromAnotherThreadWhileTheTableChanges)
{
    CSocketEngine engine;
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        std::uint32_t seen = 0;
        while (!stop)
            seen += engine.GetState() + engine.GetSocketCount();
        EXPECT_GE(seen, 0u);
    });
    for (int round = 0; round < 5; ++round) {
        const std::uint16_t port = ClosedPort();
        ASSERT_EQ(engine.Listen(kLoopback, port, kBoundedWait, 0), 0u);
        int clients[3];
        for (int& fd : clients)
            fd = PosixConnect(port);
        ProcessUntil(engine, [&](const Pass&) { return engine.GetSocketCount() == 4; });
        std::thread([&] { EXPECT_EQ(engine.CloseAll(), 0u); }).join();
        EXPECT_EQ(engine.CloseAll(), 10057u);
        for (int fd : clients)
            ClosePeer(fd);
    }
    stop = true;
    reader.join();
}
