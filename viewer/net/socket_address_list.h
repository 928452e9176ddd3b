#pragma once
// Sockets and their IPv4 addresses (network byte order), in pairs: the connected sockets a "to:" list
// names, or the machine's own addresses (with socket 0).
#include <cstdint>
#include <vector>

class SocketAddressList {
public:
    explicit SocketAddressList(std::uint32_t capacity = 40) { m_entries.reserve(capacity); }

    std::uint32_t Count() const { return static_cast<std::uint32_t>(m_entries.size()); }
    std::uint32_t SocketAt(std::uint32_t i) const { return m_entries[i].socket; }
    std::uint32_t AddressAt(std::uint32_t i) const { return m_entries[i].address; }
    void Add(std::uint32_t socket, std::uint32_t address) { m_entries.push_back({socket, address}); }
    void Clear() { m_entries.clear(); }

private:
    struct Entry {
        std::uint32_t socket;
        std::uint32_t address;
    };
    std::vector<Entry> m_entries;
};
