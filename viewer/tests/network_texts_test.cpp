#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "net/network_texts.h"
#include "net/socket_table.h"

namespace {
std::uint32_t Address(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
{
    const unsigned char bytes[4] = {a, b, c, d};
    std::uint32_t address;
    std::memcpy(&address, bytes, 4);
    return address;
}
}  // namespace

TEST(NetworkTexts, ErrorTextsNameTheCodeAndAddTheSystemsExplanation)
{
    struct Case {
        DWORD code;
        const char* expected;
    };
    for (Case c : {Case{10061, "WSAECONNREFUSED: Connection refused"}, Case{1460, "Code 1460: Connection timed out"},
                   Case{0, "Code 0: The operation completed successfully"}, Case{10035, "WSAEWOULDBLOCK: Resource temporarily unavailable"},
                   Case{997, "WSA_IO_PENDING: Operation now in progress"},
                   Case{11001, "WSAHOST_NOT_FOUND: Windows has no explanation for this error"},
                   Case{10112, "WSAEREFUSED: Windows has no explanation for this error"},
                   Case{424242, "Code 424242: Windows has no explanation for this error"},
                   Case{0xFFFFFFFF, "Code 4294967295: Windows has no explanation for this error"}})
    {
#if defined(_WIN32)
        // The explanation is the system's own text: on Windows only the name and its form are ours.
        const std::string name = std::string(c.expected).substr(0, std::string(c.expected).find(": ") + 2);
        const std::string text = GetErrorText(c.code);
        EXPECT_EQ(text.substr(0, name.size()), name);
        EXPECT_GT(text.size(), name.size());
        EXPECT_FALSE(std::isspace(static_cast<unsigned char>(text.back()))) << text;
#else
        EXPECT_EQ(GetErrorText(c.code), c.expected);
#endif
    }
#if defined(_WIN32)
    EXPECT_EQ(GetErrorText(193).find("no explanation"), std::string::npos)
        << "a message with inserts (\"%1 is not a valid Win32 application\") still has its text";
#endif
}

TEST(NetworkTexts, AddressesAreDottedInMemoryOrder)
{
    EXPECT_EQ(FormatIp(Address(192, 168, 2, 3)), "192.168.2.3");
    EXPECT_EQ(FormatIp(0), "0.0.0.0");
    EXPECT_EQ(FormatIp(0xFFFFFFFF), "255.255.255.255");
}

TEST(NetworkTexts, PeersAreClientsByHandleInServerRoleAndTheServerOtherwise)
{
    SocketAddressList connected;
    connected.Add(0x1A0, Address(10, 0, 0, 9));
    connected.Add(0x1A4, Address(10, 0, 0, 5));
    EXPECT_EQ(FormatPeerName(0x1A4, ENGINE_SERVER | ENGINE_CONNECTED, connected), "Client 1A4 (10.0.0.5)");
    EXPECT_EQ(FormatPeerName(0x1A4, ENGINE_CLIENT | ENGINE_CONNECTED, connected), "Server (10.0.0.5)");
    EXPECT_EQ(FormatPeerName(0x2B0, ENGINE_SERVER, connected), "Client 2B0 (0.0.0.0)") << "not listed yet";
}
