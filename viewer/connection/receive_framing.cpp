#include "connection/receive_framing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ui/log_text.h"

FramingVerdict ShowReceivedData(RecvMemory& memory, ConnectionWindow& window)
{
    const std::uint32_t n = memory.GetSize();
    window.AppendLog("%s", TextFromBytes(memory.GetData(), n).c_str());
    memory.RemoveFront(n);
    return FramingVerdict::kKeep;
}

FramingVerdict ShowReceivedBlocks(RecvMemory& memory, ConnectionWindow& window)
{
    for (;;) {
        const std::uint32_t n = memory.GetSize();
        if (n < 4)
            return FramingVerdict::kKeep;
        const std::uint8_t* data = memory.GetData();
        const std::uint32_t s = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                                static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
        // A size below the field's own 4 bytes can never be a block, and one past the bound would have
        // to be held whole: neither can be framed, so the connection goes.
        if (s < 4) {
            window.AppendLog("Invalid block size %u (smaller than its own 4 bytes): connection closed.", s);
            return FramingVerdict::kDropConnection;
        }
        if (s > kMaxPendingBytes) {
            window.AppendLog("Block size %u is larger than the limit of %u bytes: connection closed.", s,
                             kMaxPendingBytes);
            return FramingVerdict::kDropConnection;
        }
        if (s > n) {
            window.AppendLog("%d Bytes in RecvMemory (Blocksize= %d Byte) Waiting for more data...", static_cast<int>(n),
                             static_cast<int>(s));
            return FramingVerdict::kKeep;
        }
        window.AppendLog("Received entire datablock (%d Bytes): '%s'", static_cast<int>(s),
                         TextFromBytes(data + 4, s - 4).c_str());
        memory.RemoveFront(s);
    }
}

FramingVerdict ShowReceivedLines(RecvMemory& memory, ConnectionWindow& window)
{
    for (;;) {
        const std::uint32_t n = memory.GetSize();
        // The whole buffer is searched, so a NUL byte before the line feed cannot stall the connection.
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(memory.GetData(), '\n', n));
        if (end == nullptr) {
            if (n > kMaxPendingBytes) {
                window.AppendLog("Received a line of more than %u bytes without a linefeed, dropped: '%s'",
                                 kMaxPendingBytes, TextFromBytes(memory.GetData(), n).c_str());
                memory.RemoveFront(n);
            }
            window.AppendLog("%d Bytes in RecvMemory. Waiting for linefeed...", static_cast<int>(memory.GetSize()));
            return FramingVerdict::kKeep;
        }
        const auto p = static_cast<std::uint32_t>(end - memory.GetData());
        std::string line = TextFromBytes(memory.GetData(), p);
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        window.AppendLog("Received entire line: '%s'", line.c_str());
        memory.RemoveFront(p + 1);
    }
}
