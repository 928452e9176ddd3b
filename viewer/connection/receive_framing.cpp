#include "connection/receive_framing.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {
std::string_view Bytes(const std::uint8_t* data, std::uint32_t length)
{
    return {reinterpret_cast<const char*>(data), length};
}
}  // namespace

// Received bytes go to the log as bytes (AppendReceived), never through a format: whatever their size,
// and zero bytes included, they are kept whole.
FramingVerdict ShowReceivedData(RecvMemory& memory, ConnectionWindow& window)
{
    const std::uint32_t n = memory.GetSize();
    window.AppendReceived({}, Bytes(memory.GetData(), n), {});
    memory.RemoveFront(n);
    return FramingVerdict::kKeep;
}

// The framings below take whole blocks or lines from the front and remove what they showed in one step
// when they return: removing each one as it is shown would move the rest of the memory every time.
FramingVerdict ShowReceivedBlocks(RecvMemory& memory, ConnectionWindow& window)
{
    const std::uint32_t n = memory.GetSize();
    const std::uint8_t* const all = memory.GetData();
    std::uint32_t at = 0;
    FramingVerdict verdict = FramingVerdict::kKeep;
    for (;;) {
        const std::uint32_t rest = n - at;
        if (rest < 4)
            break;
        const std::uint8_t* data = all + at;
        const std::uint32_t s = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                                static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
        // A size below the field's own 4 bytes can never be a block, and one past the bound would have
        // to be held whole: neither can be framed, so the connection goes.
        if (s < 4) {
            window.AppendLog("Invalid block size %u (smaller than its own 4 bytes): connection closed.", s);
            verdict = FramingVerdict::kDropConnection;
            break;
        }
        if (s > kMaxPendingBytes) {
            window.AppendLog("Block size %u is larger than the limit of %u bytes: connection closed.", s,
                             kMaxPendingBytes);
            verdict = FramingVerdict::kDropConnection;
            break;
        }
        if (s > rest) {
            window.AppendLog("%d Bytes in RecvMemory (Blocksize= %d Byte) Waiting for more data...",
                             static_cast<int>(rest), static_cast<int>(s));
            break;
        }
        window.AppendReceived("Received entire datablock (" + std::to_string(s) + " Bytes): '", Bytes(data + 4, s - 4), "'");
        at += s;
    }
    memory.RemoveFront(at);
    return verdict;
}

FramingVerdict ShowReceivedLines(RecvMemory& memory, ConnectionWindow& window)
{
    const std::uint32_t n = memory.GetSize();
    const std::uint8_t* const all = memory.GetData();
    std::uint32_t at = 0;
    for (;;) {
        const std::uint32_t rest = n - at;
        // The whole rest is searched, so a NUL byte before the line feed cannot stall the connection.
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(all + at, '\n', rest));
        if (end == nullptr) {
            if (rest > kMaxPendingBytes) {
                window.AppendReceived("Received a line of more than " + std::to_string(kMaxPendingBytes) +
                                          " bytes without a linefeed, dropped: '", Bytes(all + at, rest), "'");
                at = n;
            }
            memory.RemoveFront(at);
            window.AppendLog("%d Bytes in RecvMemory. Waiting for linefeed...", static_cast<int>(memory.GetSize()));
            return FramingVerdict::kKeep;
        }
        const auto p = static_cast<std::uint32_t>(end - (all + at));
        // The entry's rules remove the line's CRs.
        window.AppendReceived("Received entire line: '", Bytes(all + at, p), "'");
        at += p + 1;
    }
}

FramingVerdict ShowReceived(int demoMode, RecvMemory& memory, ConnectionWindow& window)
{
    switch (demoMode) {
    case kNormal:
        return ShowReceivedData(memory, window);
    case kPrefixed:
        return ShowReceivedBlocks(memory, window);
    case kTelnet:
        return ShowReceivedLines(memory, window);
    default:
        return FramingVerdict::kKeep;
    }
}
