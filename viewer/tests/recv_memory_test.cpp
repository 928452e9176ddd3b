#include <gtest/gtest.h>

#include <string>

#include "net/recv_memory.h"
#include "net/socket_address_list.h"

TEST(RecvMemory, GrowsToTwiceItsCapacityOrToWhatIsNeeded)
{
    struct Case {
        std::uint32_t capacity, filled, appended, grownTo;
    } cases[] = {
        {65536, 65530, 10, 131072},  // six bytes short: doubles
        {40, 0, 100, 100},           // more than double is needed: exactly that
        {40, 0, 40, 40},             // fits: no growth
        {64, 10, 0, 64},             // nothing appended
    };
    for (const Case& c : cases) {
        RecvMemory m(c.capacity);
        std::string before(c.filled, 'a'), more(c.appended, 'b');
        ASSERT_TRUE(m.Append(before.data(), c.filled));
        ASSERT_TRUE(m.Append(more.data(), c.appended));
        EXPECT_EQ(m.GetCapacity(), c.grownTo) << c.capacity << "+" << c.appended;
        EXPECT_EQ(m.GetSize(), c.filled + c.appended);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.GetData()), m.GetSize()), before + more);
    }
}

TEST(RecvMemory, RemoveFrontMovesTheRestDownAndNeverShrinks)
{
    RecvMemory m(16);
    m.Append("0123456789", 10);
    m.RemoveFront(0);
    EXPECT_EQ(m.GetSize(), 10u);
    m.RemoveFront(4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.GetData()), m.GetSize()), "456789");
    m.RemoveFront(100);
    EXPECT_EQ(m.GetSize(), 0u);
    EXPECT_EQ(m.GetCapacity(), 16u);
    m.Append("ab", 2);
    m.RemoveFront(0xFFFFFFFF);
    EXPECT_EQ(m.GetSize(), 0u);
    EXPECT_EQ(m.GetCapacity(), 16u);
}

TEST(RecvMemory, RefusesToGrowPastThirtyTwoBits)
{
    RecvMemory m(8);
    m.Append("abc", 3);
    EXPECT_FALSE(m.Append("x", 0xFFFFFFFF));
    EXPECT_EQ(m.GetSize(), 3u);
}

TEST(SocketAddressList, KeepsEachSocketWithItsAddress)
{
    SocketAddressList list;
    list.Add(0x1A0, 0x0400000A);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    list.Add(0x1A4, 0x0500000A);
    list.Add(0x1A8, 0x0600000A);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.SocketAt(1), 0x1A8u);
    EXPECT_EQ(list.AddressAt(0), 0x0500000Au);
}
