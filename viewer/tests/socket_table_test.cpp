#include <gtest/gtest.h>

#include "net/socket_table.h"

namespace {
struct Opened {
    ws::SOCKET sock;
    ws::WSAEVENT event;
};

Opened Open()
{
    return {ws::socket(AF_INET, SOCK_STREAM, 0), ws::WSACreateEvent()};
}
}  // namespace

TEST(SocketTable, RemovalMovesTheLastRecordAndItsHandleIntoTheGap)
{
    SocketTable table;
    Opened a = Open(), b = Open(), c = Open();
    table.Add(a.sock, a.event);
    table.Add(b.sock, b.event)->peerAddress = 0x0100007F;
    table.Add(c.sock, c.event)->peerAddress = 0x0200007F;
    table.state = ENGINE_SERVER | ENGINE_CONNECTED;
    EXPECT_EQ(table.Find(c.sock), 2);

    ASSERT_TRUE(table.Remove(0));
    EXPECT_EQ(table.count, 2u);
    EXPECT_EQ(table.records[0].sock, c.sock);
    EXPECT_EQ(table.records[0].peerAddress, 0x0200007Fu);
    EXPECT_EQ(table.handles[1], c.event);
    EXPECT_EQ(table.handles[3], nullptr);
    EXPECT_EQ(table.Find(a.sock), -1);
    EXPECT_EQ(table.state, ENGINE_SERVER | ENGINE_CONNECTED) << "two sockets left";
    EXPECT_FALSE(table.Remove(2));
    EXPECT_EQ(ws::closesocket(a.sock), SOCKET_ERROR) << "the removed socket was closed";
    table.RemoveAll();
}

TEST(SocketTable, StateFollowsTheRemovals)
{
    SocketTable table;
    for (int i = 0; i < 3; ++i) {
        Opened o = Open();
        table.Add(o.sock, o.event)->peerAddress = i == 0 ? 0 : 0x0100007F;
    }
    table.state = ENGINE_SERVER | ENGINE_CONNECTED;
    table.Remove(2);
    EXPECT_EQ(table.state, ENGINE_SERVER | ENGINE_CONNECTED);
    table.Remove(1);
    EXPECT_EQ(table.state, ENGINE_SERVER) << "the listener alone";
    table.Remove(0);
    EXPECT_EQ(table.state, 0u);

    Opened o = Open();
    table.Add(o.sock, o.event);
    table.state = ENGINE_CLIENT | ENGINE_CONNECTED;
    table.records[0].closed = true;
    table.RemoveClosed();
    EXPECT_EQ(table.count, 0u);
    EXPECT_EQ(table.state, 0u);
}

TEST(SocketTable, AFullTableTakesNoMore)
{
    SocketTable table;
    for (std::uint32_t i = 0; i < SocketTable::kMaxSockets; ++i) {
        Opened o = Open();
        ASSERT_NE(table.Add(o.sock, o.event), nullptr);
    }
    Opened extra = Open();
    EXPECT_EQ(table.Add(extra.sock, extra.event), nullptr);
    EXPECT_EQ(table.count, 63u);
    EXPECT_EQ(table.Find(extra.sock), -1);
    ws::closesocket(extra.sock);
    ws::WSACloseEvent(extra.event);
    table.RemoveAll();
    EXPECT_EQ(table.count, 0u);
}

TEST(SocketTable, ReceivedDataOfARemovedRecordStaysUntilFreed)
{
    SocketTable table;
    Opened o = Open();
    SocketRecord* r = table.Add(o.sock, o.event);
    r->recvMemory = std::make_unique<RecvMemory>(16);
    r->recvMemory->Append("kept", 4);
    RecvMemory* handedOut = r->recvMemory.get();
    table.Remove(0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(handedOut->GetData()), handedOut->GetSize()), "kept");
    table.FreeRetired();
}
