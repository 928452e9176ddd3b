#include <gtest/gtest.h>

#include "winapi/tests/support/local_addresses.h"
#include "winapi/tests/support/loopback.h"
#include "net/socket_engine.h"

namespace {
const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);
}  // namespace

TEST(SocketEngine, ListenOnAPortInUseFailsAndLeavesNothingOpen)
{
    PosixListener other;
    CSocketEngine engine;
    EXPECT_EQ(engine.Listen(kLoopback, other.Port(), INFINITE, 300), 10048u);
    EXPECT_EQ(engine.GetState(), 0u);
    EXPECT_EQ(engine.GetSocketCount(), 0u);
}

TEST(SocketEngine, OnePhaseAtATime)
{
    CSocketEngine engine;
    ASSERT_EQ(engine.Listen(kLoopback, 0, INFINITE, 300), 0u);
    EXPECT_EQ(engine.GetState(), ENGINE_SERVER);
    EXPECT_EQ(engine.Listen(kLoopback, 0, INFINITE, 300), 10056u);
    EXPECT_EQ(engine.Connect(kLoopback, 80, INFINITE, 0), 10056u);
    EXPECT_EQ(engine.GetSocketCount(), 1u);
    EXPECT_EQ(engine.GetState(), ENGINE_SERVER);

    SocketAddressList connected;
    EXPECT_EQ(engine.GetConnectedSockets(connected), 0u);
    EXPECT_EQ(connected.Count(), 0u) << "a bare listener is not a connection";

    EXPECT_EQ(engine.CloseAll(), 0u);
    EXPECT_EQ(engine.GetState(), 0u);
    EXPECT_EQ(engine.CloseAll(), 10057u);
}

TEST(SocketEngine, ConnectReturnsBeforeTheOutcomeAndTheConnectionIsListedAtOnce)
{
    CSocketEngine engine;
    EXPECT_EQ(engine.Connect(kLoopback, ClosedPort(), INFINITE, 0), 0u) << "the refusal comes later, as an event";
    EXPECT_EQ(engine.GetState(), ENGINE_CLIENT);
    SocketAddressList connected;
    ASSERT_EQ(engine.GetConnectedSockets(connected), 0u);
    ASSERT_EQ(connected.Count(), 1u);
    EXPECT_EQ(connected.AddressAt(0), kLoopback);
    EXPECT_NE(connected.SocketAt(0), 0u);
    EXPECT_EQ(engine.CloseAll(), 0u);
    EXPECT_EQ(engine.GetState(), 0u);
}

TEST(SocketEngine, LocalAddressesComeFromTheInterfaces)
{
    CSocketEngine engine;
    SocketAddressList list;
    ws::SetLocalAddressSource(&TwoAddresses);
    EXPECT_EQ(engine.GetLocalIPs(list), 0u);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.SocketAt(0), 0u);
    EXPECT_EQ(list.SocketAt(1), 0u);
    EXPECT_EQ(list.AddressAt(0), htonl(0xC0A80203));
    EXPECT_EQ(list.AddressAt(1), htonl(0x0A000005));
    ws::SetLocalAddressSource(&NoAddress);
    EXPECT_EQ(engine.GetLocalIPs(list), 10050u);
    EXPECT_EQ(list.Count(), 0u);
    ws::SetLocalAddressSource(nullptr);
}
