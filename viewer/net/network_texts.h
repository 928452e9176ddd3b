#pragma once
// The words of the viewer's log for the engine's numbers: error codes, IPv4 addresses and peers.
#include <cstdint>
#include <string>

#include "net/socket_address_list.h"
#include "winapi/winsock/winsock.h"

// "<name>: <system text>", or "<name>: Windows has no explanation for this error"; the name is the
// code's Winsock name, or "Code <n>" for a code without one. No trailing white space. Any thread.
std::string GetErrorText(DWORD code);
// Dotted decimal of an address in network byte order.
std::string FormatIp(std::uint32_t address);
// "Client <handle in hex> (<ip>)" in server role, "Server (<ip>)" otherwise, with the address that the
// list of connected sockets gives the socket (0.0.0.0 when it is not listed).
std::string FormatPeerName(ws::SOCKET socket, std::uint32_t engineState, const SocketAddressList& connected);
