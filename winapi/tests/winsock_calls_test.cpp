#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "winapi/tests/support/loopback.h"
#include "winapi/winsock/winsock.h"

namespace {
using namespace ws;

int TwoAddresses(std::uint32_t* addresses, int room)
{
    if (room < 2)
        return 0;
    addresses[0] = htonl(0xC0A80203);  // 192.168.2.3
    addresses[1] = htonl(0x0A000005);  // 10.0.0.5
    return 2;
}
}  // namespace

#if !defined(_WIN32)  // the Linux layer's own mapping
TEST(WinsockCalls, ErrnoMapsToWinsockCodesByName)
{
    struct Case {
        int err;
        int code;
    } cases[] = {
        {EWOULDBLOCK, 10035}, {EINPROGRESS, 10036}, {EALREADY, 10037}, {ENOTSOCK, 10038}, {EMSGSIZE, 10040},
        {EADDRINUSE, 10048},  {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050}, {ENETUNREACH, 10051},
        {ECONNABORTED, 10053}, {ECONNRESET, 10054}, {ENOBUFS, 10055}, {EISCONN, 10056}, {ENOTCONN, 10057},
        {ESHUTDOWN, 10058}, {ETIMEDOUT, 10060}, {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065}, {EMFILE, 10024},
        {EINVAL, 10022}, {EACCES, 10013}, {EFAULT, 10014}, {EINTR, 10004}, {EBADF, 10009}, {EPIPE, 10054},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WsaErrorFromErrno(c.err), c.code) << c.err;
}
#endif

TEST(WinsockCalls, HandlesAreNeverZeroAndUnknownHandlesFail)
{
    std::set<SOCKET> handles;
    for (int i = 0; i < 20; ++i) {
        SOCKET s = ws::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_NE(s, 0u);
        EXPECT_NE(s, INVALID_SOCKET);
        EXPECT_TRUE(handles.insert(s).second);
    }
    for (SOCKET s : handles)
        EXPECT_EQ(ws::closesocket(s), 0);
    EXPECT_EQ(ws::closesocket(*handles.begin()), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(WinsockCalls, ConnectToTheAnyAddressFailsAsOnWindows)
{
    if (UnderWine())
        GTEST_SKIP() << "Wine hands the connect to Linux, which reaches the local host; Windows fails with WSAEADDRNOTAVAIL";
    SelectedSocket client;
    sockaddr_in a = Loopback(80);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    EXPECT_EQ(ws::connect(client.s, reinterpret_cast<sockaddr*>(&a), sizeof a), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);
}

TEST(WinsockCalls, BindingAPortThatIsListenedOnFails)
{
    PosixListener other;
    SOCKET s = ws::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(other.Port());
    EXPECT_EQ(ws::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    ws::closesocket(s);
}

TEST(WinsockCalls, OwnHostNameGivesTheInterfaceAddressesAndLookupFailuresMapToHostCodes)
{
    char name[256];
    ASSERT_EQ(ws::gethostname(name, sizeof name), 0);
    SetLocalAddressSource(&TwoAddresses);
    hostent* own = ws::gethostbyname(name);
    SetLocalAddressSource(nullptr);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own->h_addr_list[0], nullptr);
    ASSERT_NE(own->h_addr_list[1], nullptr);
    EXPECT_EQ(own->h_addr_list[2], nullptr);
    std::uint32_t first = 0;
    std::memcpy(&first, own->h_addr_list[0], 4);
    EXPECT_EQ(first, htonl(0xC0A80203));

    hostent* real = ws::gethostbyname(name);
    ASSERT_NE(real, nullptr);
    for (char** a = real->h_addr_list; *a; ++a) {
        std::uint32_t address = 0;
        std::memcpy(&address, *a, 4);
        EXPECT_NE(address, htonl(0x7F000101)) << "not the resolver's 127.0.1.1";
    }

    EXPECT_EQ(ws::gethostbyname("no-such-host.invalid"), nullptr);
    EXPECT_TRUE(WSAGetLastError() == WSAHOST_NOT_FOUND || WSAGetLastError() == WSATRY_AGAIN ||
                WSAGetLastError() == WSANO_DATA)
        << WSAGetLastError();
}

TEST(WinsockCalls, ASocketStaysNonBlockingAfterItsSelectionIsCleared)
{
    PosixListener listener;
    SelectedSocket client;
    sockaddr_in a = Loopback(listener.Port());
    ws::connect(client.s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int peer = listener.Accept();
    ASSERT_NE(client.Next().lNetworkEvents & FD_CONNECT, 0);
    ASSERT_EQ(WSAEventSelect(client.s, nullptr, 0), 0);

    char byte;
    WSABUF b{1, &byte};
    DWORD n = 0, flags = 0;
    EXPECT_EQ(WSARecv(client.s, &b, 1, &n, &flags, nullptr, nullptr), SOCKET_ERROR) << "no data: no wait";
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    std::string chunk(1 << 16, 's');
    WSABUF big{static_cast<std::uint32_t>(chunk.size()), chunk.data()};
    int rc = 0;
    for (int i = 0; i < 10000 && rc == 0; ++i)
        rc = WSASend(client.s, &big, 1, &n, 0, nullptr, nullptr);
    EXPECT_EQ(rc, SOCKET_ERROR) << "a full send buffer: no wait";
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    SelectedSocket server;
    sockaddr_in any = Loopback(0);
    ASSERT_EQ(ws::bind(server.s, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
    ASSERT_EQ(ws::listen(server.s, 8), 0);
    ASSERT_EQ(WSAEventSelect(server.s, nullptr, 0), 0);
    EXPECT_EQ(WSAAccept(server.s, nullptr, nullptr, nullptr, 0), INVALID_SOCKET) << "nothing pending: no wait";
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    ClosePeer(peer);
}
