// The three framings on the examples of the wire format, fed straight into a connection's memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connection/receive_framing.h"
#include "tests/connection/recording_window.h"

namespace {
std::string Block(const std::string& payload)
{
    const auto size = static_cast<std::uint32_t>(payload.size() + 4);
    std::string field = {static_cast<char>(size), static_cast<char>(size >> 8), static_cast<char>(size >> 16),
                         static_cast<char>(size >> 24)};
    return field + payload;
}

// A literal's bytes, NULs included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N])
{
    return std::string(literal, N - 1);
}

using Framing = FramingVerdict (*)(RecvMemory&, ConnectionWindow&);

struct Case {
    const char* name;
    Framing framing;
    std::vector<std::string> receives;  // what each receive adds, framed after each
    std::string log;
    std::uint32_t left;  // bytes still buffered at the end
};
}  // namespace

TEST(ReceiveFraming, TheWireFormatsBecomeTheirEntries)
{
    const std::string hello = Block("Hello World");
    const Case cases[] = {
        {"normal line", &ShowReceivedData, {"hello\n"}, "hello\r\n", 0},
        {"normal without line end", &ShowReceivedData, {"hello"}, "hello\r\n", 0},
        {"normal open line", &ShowReceivedData, {"a\nb", "c"}, "a\r\nbc\r\n", 0},
        {"normal NUL", &ShowReceivedData, {Bytes("before\nbad\0x\nafter\n")},
         Bytes("before\r\nbad\0x\r\nafter\r\n"), 0},
        {"normal empty receive", &ShowReceivedData, {""}, "\r\n", 0},
        {"prefixed split block", &ShowReceivedBlocks, {hello.substr(0, 3), hello.substr(3)},
         "Received entire datablock (15 Bytes): 'Hello World'\r\n", 0},
        {"prefixed waiting", &ShowReceivedBlocks, {hello.substr(0, 10)},
         "10 Bytes in RecvMemory (Blocksize= 15 Byte) Waiting for more data...\r\n", 10},
        {"prefixed two and a part", &ShowReceivedBlocks, {Block("one") + Block("two") + Block("three").substr(0, 6)},
         "Received entire datablock (7 Bytes): 'one'\r\nReceived entire datablock (7 Bytes): 'two'\r\n"
         "6 Bytes in RecvMemory (Blocksize= 9 Byte) Waiting for more data...\r\n",
         6},
        {"prefixed empty block", &ShowReceivedBlocks, {Block("")}, "Received entire datablock (4 Bytes): ''\r\n", 0},
        {"prefixed block and two bytes", &ShowReceivedBlocks, {Block("x") + "ab"},
         "Received entire datablock (5 Bytes): 'x'\r\n", 2},
        {"telnet line", &ShowReceivedLines, {"abc\r\n"},
         "Received entire line: 'abc'\r\n0 Bytes in RecvMemory. Waiting for linefeed...\r\n", 0},
        {"telnet inner CR and lone LF", &ShowReceivedLines, {"a\rb\n\n"},
         "Received entire line: 'ab'\r\nReceived entire line: ''\r\n0 Bytes in RecvMemory. Waiting for linefeed...\r\n",
         0},
        {"telnet line in two receives", &ShowReceivedLines, {"abc", "def\n"},
         "3 Bytes in RecvMemory. Waiting for linefeed...\r\nReceived entire line: 'abcdef'\r\n"
         "0 Bytes in RecvMemory. Waiting for linefeed...\r\n",
         0},
        {"telnet NUL before the line feed", &ShowReceivedLines, {Bytes("a\0b\nc")},
         Bytes("Received entire line: 'a\0b'\r\n1 Bytes in RecvMemory. Waiting for linefeed...\r\n"), 1},
        {"prefixed NUL", &ShowReceivedBlocks, {Block(Bytes("a\0b"))},
         Bytes("Received entire datablock (7 Bytes): 'a\0b'\r\n"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow window;
        RecvMemory memory(65536);
        for (const std::string& bytes : c.receives) {
            memory.Append(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            EXPECT_EQ(c.framing(memory, window), FramingVerdict::kKeep);
        }
        EXPECT_EQ(window.Log(), c.log);
        EXPECT_EQ(memory.GetSize(), c.left);
    }
}

// Received bytes are never cut, whatever the framing and however long the chunk, block or line.
TEST(ReceiveFraming, ReceivedBytesOfAnySizeAreOneEntryThatHoldsEveryByte)
{
    std::string lines;
    while (lines.size() < 120000)
        lines += std::string(99, static_cast<char>('a' + lines.size() % 26)) + "\n";
    lines.resize(119950);  // ends inside a line, which the next receive continues
    const std::string big(200000, 'q');
    struct {
        const char* name;
        Framing framing;
        std::string received;
        std::string log;  // empty: the received bytes with their line ends widened
    } cases[] = {
        {"no line feed", &ShowReceivedData, std::string(120000, 'x'), std::string(120000, 'x') + "\r\n"},
        {"lines", &ShowReceivedData, lines, ""},
        {"at the old cut", &ShowReceivedData, std::string(50000, 'z'), std::string(50000, 'z') + "\r\n"},
        {"a long block", &ShowReceivedBlocks, Block(big),
         "Received entire datablock (" + std::to_string(big.size() + 4) + " Bytes): '" + big + "'\r\n"},
        {"a long line", &ShowReceivedLines, big + "\n",
         "Received entire line: '" + big + "'\r\n0 Bytes in RecvMemory. Waiting for linefeed...\r\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.log.empty()) {
            for (char ch : c.received)
                c.log += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        }
        RecordingWindow window;
        RecvMemory memory(65536);
        memory.Append(c.received.data(), static_cast<std::uint32_t>(c.received.size()));
        EXPECT_EQ(c.framing(memory, window), FramingVerdict::kKeep);
        EXPECT_TRUE(window.Log() == c.log) << "nothing cut, nothing added but the line ends";
        EXPECT_FALSE(window.LogHas("<cut>"));
        EXPECT_EQ(memory.GetSize(), 0u);
    }
}

TEST(ReceiveFraming, BlockSizesThatCannotBeFramedDropTheConnection)
{
    for (std::uint32_t size : {0u, 1u, 3u, kMaxPendingBytes + 1, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        RecordingWindow window;
        RecvMemory memory(65536);
        const char field[4] = {static_cast<char>(size), static_cast<char>(size >> 8), static_cast<char>(size >> 16),
                               static_cast<char>(size >> 24)};
        memory.Append(field, 4);
        memory.Append("tail", 4);
        EXPECT_EQ(ShowReceivedBlocks(memory, window), FramingVerdict::kDropConnection);
        EXPECT_TRUE(window.LogHas("connection closed.")) << window.Log();
    }
}

TEST(ReceiveFraming, ALineThatNeverEndsIsShownWholeAndDroppedAtTheBound)
{
    RecordingWindow window;
    RecvMemory memory(65536);
    const std::string chunk(65536, 'x');
    std::uint32_t receives = 0;
    bool dropped = false;
    while (!dropped && receives < 1000) {
        memory.Append(chunk.data(), static_cast<std::uint32_t>(chunk.size()));
        ShowReceivedLines(memory, window);
        ++receives;
        const std::string log = window.Log();
        dropped = log.find("without a linefeed, dropped: 'xxx") != std::string::npos;
        if (dropped) {
            EXPECT_NE(log.find(std::string(receives * chunk.size(), 'x') + "'\r\n0 Bytes in RecvMemory. Waiting for linefeed..."),
                      std::string::npos) << "every byte of it, then the closing quote";
        }
        window.ClearLog();
    }
    EXPECT_TRUE(dropped);
    EXPECT_EQ(receives, kMaxPendingBytes / chunk.size() + 1);
    EXPECT_EQ(memory.GetSize(), 0u);
    EXPECT_LE(memory.GetCapacity(), 2 * kMaxPendingBytes) << "memory stays bounded";
}
