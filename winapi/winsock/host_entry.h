#pragma once
// The host entry that gethostbyname hands out for the machine's own name, one per thread, valid until
// the thread's next call (Linux layer and Windows test seam alike).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "winapi/winsock/winsock.h"

namespace ws {
struct HostEntry {
    std::string name;
    std::vector<std::uint32_t> addresses;
    std::vector<char*> addressPointers;
    char* noAliases[1] = {nullptr};
    hostent entry{};

    hostent* Fill(const char* hostName, std::vector<std::uint32_t> found)
    {
        name = hostName;
        addresses = std::move(found);
        addressPointers.clear();
        for (std::uint32_t& a : addresses)
            addressPointers.push_back(reinterpret_cast<char*>(&a));
        addressPointers.push_back(nullptr);
        entry.h_name = name.data();
        entry.h_aliases = noAliases;
        entry.h_addrtype = AF_INET;
        entry.h_length = 4;
        entry.h_addr_list = addressPointers.data();
        return &entry;
    }
};
}  // namespace ws
