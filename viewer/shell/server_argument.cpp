#include "shell/server_argument.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#endif

#include <cstdlib>

namespace {
bool ResolveIPv4(const std::string& host, std::uint32_t& address)
{
    in_addr numeric{};
    if (inet_pton(AF_INET, host.c_str(), &numeric) == 1) {
        address = ntohl(numeric.s_addr);
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return false;
    address = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return true;
}
}  // namespace

bool ParseServerArgument(const std::string& text, ServerArgument& server, std::string& error)
{
    const size_t colon = text.rfind(':');
    const std::string host = text.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string port = text.substr(colon + 1);
        char* end = nullptr;
        const long value = std::strtol(port.c_str(), &end, 10);
        if (port.empty() || *end != '\0' || port[0] == '-' || port[0] == '+' || value > 65535) {
            error = "not a port number (0 to 65535): '" + port + "'";
            return false;
        }
        server.port = static_cast<int>(value);
    }
    if (host.empty() || !ResolveIPv4(host, server.address)) {
        error = "not an IPv4 address or a host name with one: '" + host + "'";
        return false;
    }
    return true;
}
