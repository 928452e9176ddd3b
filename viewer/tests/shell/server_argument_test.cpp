#include <gtest/gtest.h>

#include "shell/server_argument.h"

TEST(ServerArgument, HostAndOptionalPort)
{
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t address;
        int port;
    };
    for (Case c : {Case{"192.168.2.3", true, 0xC0A80203, 2000}, Case{"127.0.0.1:23", true, 0x7F000001, 23},
                   Case{"localhost:0", true, 0x7F000001, 0}, Case{"10.0.0.5:65535", true, 0x0A000005, 65535},
                   Case{"10.0.0.5:65536", false, 0, 0}, Case{"10.0.0.5:", false, 0, 0}, Case{"10.0.0.5:x", false, 0, 0},
                   Case{"10.0.0.5:-1", false, 0, 0}, Case{":2000", false, 0, 0}, Case{"", false, 0, 0},
                   Case{"no-such-host.invalid", false, 0, 0}}) {
        SCOPED_TRACE(c.text);
        ServerArgument server;
        std::string error;
        ASSERT_EQ(ParseServerArgument(c.text, server, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(server.address, c.address);
            EXPECT_EQ(server.port, c.port);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}
