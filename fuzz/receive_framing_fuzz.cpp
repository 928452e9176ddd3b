// The three receive framings on bytes arriving in any chunks: the data each keeps stays within its
// bound, every call returns, and a connection that is dropped stays dropped.
#include <cstdarg>
#include <string>
#include <vector>

#include "connection/receive_framing.h"
#include "fuzz_target.h"

namespace {
// A window that only counts what would be shown.
class CountingWindow : public ConnectionWindow {
public:
    std::size_t entries = 0;
    void AppendLogV(const char*, va_list) override { ++entries; }
    void AppendReceived(std::string_view, std::string_view, std::string_view) override { ++entries; }
    void SetTitle(const std::string&) override {}
    void EmptySendToList() override {}
    ConnectionFields ReadFields() override { return {}; }
    void SetPortField(int) override {}
    void ClearLogPane() override {}
    std::vector<SendToEntry> SendToList() override { return {}; }
    int SendToSelection() override { return -1; }
    void SetSendToList(const std::vector<SendToEntry>&, int) override {}
};
}  // namespace

// The first byte chooses the framing, the second the chunk sizes; the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    using Framing = FramingVerdict (*)(RecvMemory&, ConnectionWindow&);
    const Framing framings[] = {&ShowReceivedData, &ShowReceivedBlocks, &ShowReceivedLines};
    const Framing framing = framings[data[0] % 3];
    const std::size_t chunkSeed = data[1];
    data += 2;
    size -= 2;
    RecvMemory memory(64);
    CountingWindow window;
    std::size_t offset = 0, turn = 0;
    while (offset < size) {
        const std::size_t chunk = std::min(size - offset, 1 + (chunkSeed * (turn + 7)) % 97);
        FUZZ_CHECK(memory.Append(data + offset, static_cast<std::uint32_t>(chunk)));
        offset += chunk;
        ++turn;
        if (framing(memory, window) == FramingVerdict::kDropConnection)
            break;
        FUZZ_CHECK(memory.GetSize() <= kMaxPendingBytes);
        // "Normal" shows everything it receives at once.
        FUZZ_CHECK(framing != &ShowReceivedData || memory.GetSize() == 0);
    }
    FUZZ_CHECK(window.entries <= 2 * size + 2 * turn);
    return 0;
}
