// The tests' main on Windows: Winsock is started once for the whole run, as the Linux layer needs not.
#include <gtest/gtest.h>

#include "winapi/winsock/winsock.h"

int main(int argc, char** argv)
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 2;
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    WSACleanup();
    return rc;
}
