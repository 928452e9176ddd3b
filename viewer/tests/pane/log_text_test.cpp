#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "pane/log_text.h"

namespace {
std::string Entry(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Entry(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string entry = FormatLogEntry(format, arguments);
    va_end(arguments);
    return entry;
}
}  // namespace

TEST(LogText, LineEndsAreNormalisedAndAddedOnlyWhenTheEntryHasNone)
{
    struct Case {
        const char* message;
        const char* entry;
    };
    for (Case c : {Case{"", "\r\n"}, Case{"x\r", "x\r\n"}, Case{"a\rb", "ab\r\n"}, Case{"\r\r\n", "\r\n"},
                   Case{"a\nb", "a\r\nb"}, Case{"line\r\n", "line\r\n"}, Case{"\n\n", "\r\n\r\n"}}) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Entry("%s", c.message), c.entry);
    }
    EXPECT_EQ(Entry("Connect Error %s on %d", "WSAECONNREFUSED", 2000), "Connect Error WSAECONNREFUSED on 2000\r\n");
}

TEST(LogText, AMessageOfTheLimitOrMoreIsCutAndMarked)
{
    struct Case {
        std::size_t length;
        std::string entry;
    };
    for (const Case& c : {Case{49999, std::string(49999, 'x') + "\r\n"},
                          Case{50000, std::string(50000, 'x') + "...<cut>\r\n"},
                          Case{50001, std::string(50000, 'x') + "...<cut>\r\n"},
                          Case{200000, std::string(50000, 'x') + "...<cut>\r\n"}}) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(Entry("%s", std::string(c.length, 'x').c_str()), c.entry);
    }
}

TEST(LogText, BytesBecomeAStringOfTheSameLengthZerosIncluded)
{
    const char bytes[] = {'a', '\0', 'b'};
    EXPECT_EQ(TextFromBytes(bytes, 3), std::string("a\0b", 3));
    EXPECT_EQ(TextFromBytes(bytes, 0), "");
}
