#pragma once
// Stand-ins for the machine's interfaces: sources of local addresses for ws::SetLocalAddressSource.
#include "winapi/tests/support/peer_sockets.h"

#include <cstdint>

// 192.168.2.3
inline int OneAddress(std::uint32_t* addresses, int room)
{
    if (room < 1)
        return 0;
    addresses[0] = htonl(0xC0A80203);
    return 1;
}

// 192.168.2.3 and 10.0.0.5
inline int TwoAddresses(std::uint32_t* addresses, int room)
{
    if (room < 2)
        return 0;
    addresses[0] = htonl(0xC0A80203);
    addresses[1] = htonl(0x0A000005);
    return 2;
}

inline int NoAddress(std::uint32_t*, int) { return 0; }
