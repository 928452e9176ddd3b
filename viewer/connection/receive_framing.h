#pragma once
// The three ways received bytes become log entries: each chunk as it came ("Normal"), blocks with a
// 4-byte little-endian size field that counts itself ("Prefixed"), and lines ended by a line feed with
// carriage returns dropped ("Telnet"). Bytes not yet shown stay in the connection's memory.
#include <cstdint>

#include "connection/connection_window.h"
#include "net/recv_memory.h"

// The most a connection may hold of one block or line that is not complete yet.
constexpr std::uint32_t kMaxPendingBytes = 16u << 20;

enum class FramingVerdict {
    kKeep,            // the connection goes on
    kDropConnection,  // its data cannot be framed (logged); the caller closes it
};

enum DemoMode { kNormal = 0, kPrefixed = 1, kTelnet = 2 };
// The framing choice's items, in the order of DemoMode (sorted, they keep these indices).
inline constexpr const char* kFramingNames[] = {"Normal", "Prefixed", "Telnet"};

FramingVerdict ShowReceivedData(RecvMemory& memory, ConnectionWindow& window);
FramingVerdict ShowReceivedBlocks(RecvMemory& memory, ConnectionWindow& window);
FramingVerdict ShowReceivedLines(RecvMemory& memory, ConnectionWindow& window);
// By the framing the window's choice names; with no such choice the bytes stay where they are.
FramingVerdict ShowReceived(int demoMode, RecvMemory& memory, ConnectionWindow& window);
