// The Windows build's one piece of the socket layer: gethostbyname with the tests' source of the
// machine's own addresses.
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "winapi/winsock/host_entry.h"
#include "winapi/winsock/winsock.h"

namespace ws {
namespace {
std::atomic<LocalAddressSource> g_localSource{nullptr};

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
