#pragma once
// The viewer's optional argument HOST[:PORT]: the server to connect to once the window is shown.
#include <cstdint>
#include <string>

struct ServerArgument {
    std::uint32_t address = 0;  // first field in the high byte, as the address box takes it
    int port = 2000;
};

// HOST is an IPv4 address or a name that resolves to one; PORT is 0 to 65535 (2000 when left out).
// False with a one-line reason for anything else.
bool ParseServerArgument(const std::string& text, ServerArgument& server, std::string& error);
