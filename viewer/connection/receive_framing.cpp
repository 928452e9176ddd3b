#include "connection/receive_framing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "pane/log_text.h"

namespace {
// The received bytes as the entry's text: a NUL byte would end the text there (entries pass as "%s"),
// losing the rest, so each is shown as the replacement character, as the pane shows other bytes that
// are not text.
std::string ShownText(const void* data, std::uint32_t length)
{
    std::string text = TextFromBytes(data, length);
    for (std::size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 3))
        text.replace(at, 1, "\xEF\xBF\xBD");
    return text;
}

// The largest piece of a chunk that stays below the log's cut, ending after its last line feed where it
// has one.
std::size_t PieceBelowTheCut(const char* text, std::size_t length)
{
    if (length < kLogMessageLimit)
        return length;
    for (std::size_t i = kLogMessageLimit - 1; i > 0; --i)
        if (text[i - 1] == '\n')
            return i;
    return kLogMessageLimit - 1;
}
}  // namespace

FramingVerdict ShowReceivedData(RecvMemory& memory, ConnectionWindow& window)
{
    const std::uint32_t n = memory.GetSize();
    // A chunk below the cut is one entry; a longer one is shown in several rather than cut, so that every
    // byte received is seen.
    const std::string text = ShownText(memory.GetData(), n);
    const char* const data = text.data();
    const std::size_t length = text.size();
    std::size_t at = 0;
    do {
        const std::size_t piece = PieceBelowTheCut(data + at, length - at);
        window.AppendLog("%s", std::string(data + at, piece).c_str());
        at += piece;
    } while (at < length);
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
        window.AppendLog("Received entire datablock (%d Bytes): '%s'", static_cast<int>(s),
                         ShownText(data + 4, s - 4).c_str());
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
                window.AppendLog("Received a line of more than %u bytes without a linefeed, dropped: '%s'",
                                 kMaxPendingBytes, ShownText(all + at, rest).c_str());
                at = n;
            }
            memory.RemoveFront(at);
            window.AppendLog("%d Bytes in RecvMemory. Waiting for linefeed...", static_cast<int>(memory.GetSize()));
            return FramingVerdict::kKeep;
        }
        const auto p = static_cast<std::uint32_t>(end - (all + at));
        std::string line = ShownText(all + at, p);
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        window.AppendLog("Received entire line: '%s'", line.c_str());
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
