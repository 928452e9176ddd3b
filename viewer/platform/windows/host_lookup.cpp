// The Windows build's one piece of the socket layer: gethostbyname with the tests' source of the
// machine's own addresses.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "platform/winsock.h"

namespace ws {
namespace {
std::atomic<LocalAddressSource> g_localSource{nullptr};

// The host entry handed out, one per thread, valid until the thread's next call.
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

thread_local HostEntry t_entry;

bool IsOwnName(const char* name)
{
    char own[256] = {};
    return name != nullptr && ::gethostname(own, sizeof own) == 0 && _stricmp(own, name) == 0;
}
}  // namespace

hostent* gethostbyname(const char* name)
{
    LocalAddressSource source = g_localSource.load();
    if (source == nullptr || !IsOwnName(name))
        return ::gethostbyname(name);
    std::uint32_t found[64];
    const int n = source(found, 64);
    if (n < 0) {
        ::WSASetLastError(WSANO_RECOVERY);
        return nullptr;
    }
    return t_entry.Fill(name, std::vector<std::uint32_t>(found, found + n));
}

void SetLocalAddressSource(LocalAddressSource source) { g_localSource.store(source); }
}  // namespace ws
