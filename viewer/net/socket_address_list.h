#pragma once
// Two growable arrays of 32-bit values used side by side: sockets and their IPv4 addresses (network
// byte order). Entry i of one belongs to entry i of the other.
#include <cstdint>
#include <cstring>

#include "net/recv_memory.h"

struct SocketAddressList {
    RecvMemory sockets;
    RecvMemory addresses;

    SocketAddressList(std::uint32_t capacity = 40) : sockets(capacity), addresses(capacity) {}

    std::uint32_t Count() const { return sockets.GetSize() / 4; }
    std::uint32_t SocketAt(std::uint32_t i) const { return Read(sockets, i); }
    std::uint32_t AddressAt(std::uint32_t i) const { return Read(addresses, i); }
    void Add(std::uint32_t socket, std::uint32_t address)
    {
        sockets.Append(&socket, 4);
        addresses.Append(&address, 4);
    }
    void Clear()
    {
        sockets.RemoveFront(0xFFFFFFFF);
        addresses.RemoveFront(0xFFFFFFFF);
    }

private:
    static std::uint32_t Read(const RecvMemory& m, std::uint32_t i)
    {
        std::uint32_t v = 0;
        std::memcpy(&v, m.GetData() + 4 * i, 4);
        return v;
    }
};
