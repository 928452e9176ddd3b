#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "winapi/winsock/host_entry.h"
#include "winapi/winsock/winsock.h"

namespace ws {
namespace {
std::atomic<LocalAddressSource> g_localSource{nullptr};

// The IPv4 addresses of the interfaces that are up; the loopback address only when there is no other.
int InterfaceAddresses(std::uint32_t* addresses, int room)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return -1;
    int n = 0;
    std::uint32_t loopback = 0;
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP))
            continue;
        std::uint32_t address = reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr;
        if (a->ifa_flags & IFF_LOOPBACK)
            loopback = address;
        else if (n < room)
            addresses[n++] = address;
    }
    freeifaddrs(list);
    if (n == 0 && loopback != 0 && room > 0)
        addresses[n++] = loopback;
    return n;
}

thread_local HostEntry t_entry;

int WsaErrorFromLookup(int rc)
{
    switch (rc) {
    case EAI_NONAME:
        return WSAHOST_NOT_FOUND;
    case EAI_AGAIN:
        return WSATRY_AGAIN;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return WSANO_DATA;
    default:
        return WSANO_RECOVERY;
    }
}
}  // namespace

void SetLocalAddressSource(LocalAddressSource source) { g_localSource.store(source); }

int gethostname(char* name, int length)
{
    if (name == nullptr || length <= 0 || ::gethostname(name, static_cast<size_t>(length)) != 0) {
        WSASetLastError(WSAEFAULT);
        return SOCKET_ERROR;
    }
    name[length - 1] = '\0';
    return 0;
}

hostent* gethostbyname(const char* name)
{
    if (name == nullptr) {
        WSASetLastError(WSAEFAULT);
        return nullptr;
    }
    char own[256] = "";
    ::gethostname(own, sizeof own - 1);
    if (std::strcmp(name, own) == 0) {
        // Not what the resolver says (Debian maps the host name to 127.0.1.1): the interfaces' addresses.
        std::uint32_t found[64];
        LocalAddressSource source = g_localSource.load();
        int n = source ? source(found, 64) : InterfaceAddresses(found, 64);
        if (n < 0) {
            WSASetLastError(WSANO_RECOVERY);
            return nullptr;
        }
        return t_entry.Fill(name, std::vector<std::uint32_t>(found, found + n));
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    int rc = getaddrinfo(name, nullptr, &hints, &result);
    if (rc != 0) {
        WSASetLastError(WsaErrorFromLookup(rc));
        return nullptr;
    }
    std::vector<std::uint32_t> found;
    for (addrinfo* a = result; a != nullptr; a = a->ai_next) {
        std::uint32_t address = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        if (std::find(found.begin(), found.end(), address) == found.end())
            found.push_back(address);
    }
    freeaddrinfo(result);
    return t_entry.Fill(name, std::move(found));
}

}  // namespace ws
