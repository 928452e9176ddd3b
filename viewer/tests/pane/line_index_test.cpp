// Line starts as the store notes them, past what 4-byte distances can hold.
#include <gtest/gtest.h>

#include <cstdint>

#include "pane/line_index.h"

TEST(LineIndex, StartsFarApartAreKeptWhole)
{
    // Scan takes positions as given, so starts 4 GiB and more apart need no such text.
    LineIndex index;
    index.Scan("a\nb\n", 4, 0);
    const std::uint64_t far = (5ull << 30) + 3;
    index.Scan("c\n", 2, far);
    index.Scan("d\n", 2, far + 100);
    ASSERT_EQ(index.Count(), 5u);
    const std::uint64_t expected[] = {0, 2, 4, far + 2, far + 102};
    for (std::size_t line = 0; line < 5; ++line)
        EXPECT_EQ(index.Start(line), expected[line]) << line;
    EXPECT_EQ(index.LineOf(3), 1u);
    EXPECT_EQ(index.LineOf(far + 50), 3u);
    EXPECT_EQ(index.LineOf(far + 102), 4u);
    EXPECT_EQ(index.Longest(), far + 2 - 4);

    // A chunk's lines past the first are narrow until one is not.
    LineIndex many;
    for (std::uint64_t i = 0; i < 70000; ++i)
        many.Scan("\n", 1, i * 70000);  // the first chunk reaches 4 GiB before its end
    for (std::uint64_t i = 0; i < 70000; i += 997)
        EXPECT_EQ(many.Start(i + 1), i * 70000 + 1) << i;
    EXPECT_EQ(many.LineOf(69999ull * 70000), 69999u);
}
