// The Server Log's store without a display: lines, bytes across block boundaries, search and writing.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "pane/display_line.h"
#include "pane/pane_store.h"

namespace {
constexpr std::uint64_t kBlock = PaneStore::kBlockSize;

// A store whose first block is full but for `left` bytes, then `tail`.
PaneStore StoreWithTailAtBoundary(std::size_t left, const std::string& tail, std::string* all = nullptr)
{
    PaneStore store;
    std::string filler(kBlock - left, '.');
    for (std::size_t i = 100; i < filler.size(); i += 100)
        filler[i - 2] = '\r', filler[i - 1] = '\n';
    EXPECT_TRUE(store.Append(filler));
    EXPECT_TRUE(store.Append(tail));
    if (all)
        *all = filler + tail;
    return store;
}
}  // namespace

TEST(PaneStore, LinesEndAtLineFeedsAndTheirTextLeavesOutTheLineBreak)
{
    struct Case {
        std::string text;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> lines;  // [start, end of text)
    } cases[] = {
        {"", {{0, 0}}},
        {"a\r\n", {{0, 1}, {3, 3}}},
        {"a\r\n\r\nbc", {{0, 1}, {3, 3}, {5, 7}}},
        {"x\ny", {{0, 1}, {2, 3}}},
    };
    for (const Case& c : cases) {
        PaneStore store;
        ASSERT_TRUE(store.Append(c.text));
        ASSERT_EQ(store.LineCount(), c.lines.size()) << c.text;
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(store.LineStart(i), c.lines[i].first) << c.text << " line " << i;
            EXPECT_EQ(store.LineEnd(i), c.lines[i].second) << c.text << " line " << i;
        }
        EXPECT_EQ(store.LineOf(store.Size()), c.lines.size() - 1);
        EXPECT_EQ(store.Text(), c.text);
    }
}

TEST(PaneStore, TextAppendedInPiecesAcrossBlocksComesBackWhole)
{
    std::string all;
    PaneStore store = StoreWithTailAtBoundary(1, "\r\nnext line\r\n", &all);
    EXPECT_EQ(store.Size(), all.size());
    EXPECT_EQ(store.Text(), all);
    const std::size_t line = store.LineOf(kBlock - 1);
    EXPECT_EQ(store.LineEnd(line), kBlock - 1) << "the CR in one block, its LF in the next";
    EXPECT_EQ(store.Bytes(store.LineStart(line + 1), store.LineEnd(line + 1)), "next line");

    std::string big(2 * kBlock + 17, 'x');
    ASSERT_TRUE(store.Append(big));
    EXPECT_EQ(store.Bytes(all.size() - 3, all.size() + 3), "e\r\nxxx");
    EXPECT_EQ(store.LongestLine(), big.size());

    store.Clear();
    EXPECT_EQ(store.Size(), 0u);
    EXPECT_EQ(store.LineCount(), 1u);
    EXPECT_EQ(store.Find("x", 0), PaneStore::npos);
}

TEST(PaneStore, FindReturnsTheFirstMatchFromAPositionIncludingOverlapsAndBlockBoundaries)
{
    PaneStore store;
    ASSERT_TRUE(store.Append("aaaa"));
    EXPECT_EQ(store.Find("aa", 0), 0u);
    EXPECT_EQ(store.Find("aa", 1), 1u);
    EXPECT_EQ(store.Find("aa", 2), 2u);
    EXPECT_EQ(store.Find("aa", 3), PaneStore::npos) << "a candidate past the end does not match";
    EXPECT_EQ(store.Find("", 0), PaneStore::npos);
    EXPECT_EQ(store.Find("A", 0), PaneStore::npos) << "case-sensitive";

    for (std::size_t left : {1, 2, 5}) {
        std::string all;
        PaneStore boundary = StoreWithTailAtBoundary(left, "needle! and needle", &all);
        const std::uint64_t first = all.find("needle");
        EXPECT_EQ(boundary.Find("needle", 0), first) << left << " bytes before the boundary";
        EXPECT_EQ(boundary.Find("needle", first + 1), all.find("needle", first + 1));
        EXPECT_EQ(boundary.Find("\r\nne", 0), all.find("\r\nne")) << "the earlier match in the block wins";
    }
}

TEST(PaneStore, WritesEveryByteAndReportsAFullDevice)
{
    std::string all;
    PaneStore store = StoreWithTailAtBoundary(3, std::string("\xFF\0\xE2\x80\xA8 end", 9), &all);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(store.WriteTo(file));
    std::rewind(file);
    std::string back(all.size() + 1, '\0');
    back.resize(std::fread(back.data(), 1, back.size(), file));
    std::fclose(file);
    EXPECT_TRUE(back == all);

#if defined(_WIN32)
    GTEST_SKIP() << "no full device to write to on Windows";
#endif
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    std::setvbuf(full, nullptr, _IONBF, 0);
    errno = 0;
    EXPECT_FALSE(store.WriteTo(full));
    EXPECT_EQ(errno, ENOSPC);
    std::fclose(full);
}

TEST(DisplayLine, ShowsEachCharacterOnceAndMapsItBackToItsBytes)
{
    struct Case {
        std::string bytes;
        std::u16string shown;
        std::vector<std::uint32_t> offsets;
    } cases[] = {
        {"ab", u"ab", {0, 1, 2}},
        {"\xC3\xA4x", u"\u00E4x", {0, 2, 3}},
        {"\xFF\xC3 ", u"\uFFFD\uFFFD ", {0, 1, 2, 3}},
        {"\xE2\x80\xA8|\xE2\x80\xA9|\xEF\xB7\x90", u"\uFFFD|\uFFFD|\uFFFD", {0, 3, 4, 7, 8, 11}},
        {"\xF0\x9F\x98\x80!", u"\xD83D\xDE00!", {0, 0, 4, 5}},
        {"a\tb", u"a       b", {0, 1, 1, 1, 1, 1, 1, 1, 2, 3}},
        {std::string("\0\x1B", 2), u"\uFFFD\uFFFD", {0, 1, 2}},
    };
    for (const Case& c : cases) {
        const DisplayLine d = DecodeForDisplay(c.bytes);
        EXPECT_TRUE(d.units == c.shown) << c.bytes;
        EXPECT_EQ(d.offsets, c.offsets) << c.bytes;
    }
    const DisplayLine tab = DecodeForDisplay("a\tb");
    EXPECT_EQ(tab.UnitAt(1), 1u);
    EXPECT_EQ(tab.UnitAt(2), 8u);
    EXPECT_EQ(tab.UnitAt(3), 9u);
}

TEST(PaneStore, BorrowedBlocksAreTextLikeCopiedOnesAndAreHeldUntilCleared)
{
    const std::string borrowed = "ab\r\ncd\n\nefgh";  // three blocks of four
    auto owner = std::make_shared<std::string>(borrowed);
    std::weak_ptr<std::string> held = owner;
    PaneStore store(4);
    EXPECT_FALSE(store.AppendBorrowed(owner->data(), 10, owner)) << "not whole blocks";
    ASSERT_TRUE(store.AppendBorrowed(owner->data(), 12, owner));
    owner.reset();
    ASSERT_TRUE(store.Append("\nij\r\nef"));
    EXPECT_FALSE(store.AppendBorrowed(borrowed.data(), 4, nullptr)) << "not after whole blocks";

    const std::string all = borrowed + "\nij\r\nef";
    EXPECT_EQ(store.Text(), all);
    ASSERT_EQ(store.LineCount(), 6u);
    EXPECT_EQ(store.Bytes(store.LineStart(3), store.LineEnd(3)), "efgh") << "a line from borrowed into copied";
    EXPECT_EQ(store.LineEnd(0), 2u);
    for (const char* search : {"efg", "ef", "h\ni", "\r\n", "gh"})
        for (std::uint64_t from = 0; from <= all.size(); ++from) {
            const auto expected = all.find(search, from);
            EXPECT_EQ(store.Find(search, from), expected == std::string::npos ? PaneStore::npos : expected)
                << search << " from " << from;
        }
    EXPECT_FALSE(held.expired());
    store.Clear();
    EXPECT_TRUE(held.expired()) << "let go with the text";
}
