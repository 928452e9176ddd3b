// The shown log's model: what each line draws for a text and a selection, and where the caret keys move.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pane/pane_text.h"
#include "pane/utf16_index.h"
#include "pane/utf16_text.h"

namespace {
constexpr std::size_t kSmallBlocks = 7;  // lines cross them
}  // namespace

TEST(PaneText, EachLineDrawsItsTextItsSelectedPartAndTheCaret)
{
    const std::string three = "abc\r\ndef\r\nghi";
    struct Case {
        const char* name;
        std::string text;
        std::uint64_t anchor, caret;
        std::size_t line;
        std::u16string units;
        std::size_t from, to;
        bool lineEnd;
        std::size_t caretUnit;
    };
    constexpr std::size_t none = DrawnLine::kNoCaret;
    const Case cases[] = {
        {"no selection, caret elsewhere", three, 1, 1, 1, u"def", 0, 0, false, none},
        {"caret on the line", three, 6, 6, 1, u"def", 0, 0, false, 1},
        {"inside one line", three, 1, 2, 0, u"abc", 1, 2, false, 2},
        {"backwards, same part", three, 2, 1, 0, u"abc", 1, 2, false, 1},
        {"across the line end: first line", three, 2, 6, 0, u"abc", 2, 3, true, none},
        {"across the line end: second line", three, 2, 6, 1, u"def", 0, 1, false, 1},
        {"whole middle line with its end", three, 5, 10, 1, u"def", 0, 3, true, none},
        {"starting at the next line is not this line's", three, 5, 8, 0, u"abc", 0, 0, false, none},
        {"the last line, to the end", three, 10, 13, 2, u"ghi", 0, 3, false, 3},
        {"tab expanded to the stop", "a\tb", 0, 2, 0, u"a       b", 0, 8, false, 8},
        {"an invalid byte is one unit", "a\xff" "b", 1, 2, 0, u"a\xfffd" "b", 1, 2, false, 2},
        {"outside the BMP: two units", "x\xf0\x9f\x98\x80y", 1, 5, 0, u"x\U0001F600y", 1, 3, false, 3},
        {"an empty last line", "abc\r\n", 0, 5, 1, u"", 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneText pane(kSmallBlocks);
        pane.Append(c.text, true);
        pane.Select(c.anchor, c.caret);
        const DrawnLine drawn = pane.Drawn(c.line);
        EXPECT_EQ(drawn.text.units, c.units);
        EXPECT_EQ(drawn.selectedFrom, c.from);
        EXPECT_EQ(drawn.selectedTo, c.to);
        EXPECT_EQ(drawn.lineEndSelected, c.lineEnd);
        EXPECT_EQ(drawn.caretUnit, c.caretUnit);
    }
}

TEST(PaneText, TheCaretStepsOverWholeCharactersAndLineEnds)
{
    using Step = PaneText::Step;
    struct Case {
        const char* name;
        std::string text;
        Step step;
        std::vector<std::uint64_t> path;  // from the first position, each step's result
    };
    const Case cases[] = {
        {"right over CR LF", "ab\r\ncd", Step::kRight, {0, 1, 2, 4, 5, 6, 6}},
        {"left over CR LF", "ab\r\ncd", Step::kLeft, {6, 5, 4, 2, 1, 0, 0}},
        {"right over a tab", "a\tb", Step::kRight, {0, 1, 2, 3}},
        {"right over invalid bytes one at a time", "\xc3\x28\xff", Step::kRight, {0, 1, 2, 3}},
        {"right over a four-byte character", "x\xf0\x9f\x98\x80y", Step::kRight, {0, 1, 5, 6}},
        {"left over a four-byte character", "x\xf0\x9f\x98\x80y", Step::kLeft, {6, 5, 1, 0}},
        {"right over LF alone", "a\nb", Step::kRight, {0, 1, 2, 3}},
        {"line end from the start", "abc\r\ndef", Step::kLineEnd, {5, 8}},
        {"line start from inside", "abc\r\ndef", Step::kLineStart, {7, 5}},
        {"text start", "abc\r\ndef", Step::kTextStart, {7, 0}},
        {"text end", "abc\r\ndef", Step::kTextEnd, {1, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaneText filled(kSmallBlocks);
        filled.Append(c.text, true);
        const PaneText& pane = filled;
        for (std::size_t i = 1; i < c.path.size(); ++i)
            EXPECT_EQ(pane.Stepped(c.path[i - 1], c.step), c.path[i]) << "step " << i;
    }
}

TEST(PaneText, FollowingMovesTheCaretToTheEndAndDropsTheSelectionOtherwiseBothStay)
{
    PaneText pane(kSmallBlocks);
    pane.Append("one\r\ntwo\r\n", true);
    pane.Select(1, 3);
    pane.Append("three\r\n", false);
    EXPECT_EQ(pane.Selection(), (std::pair<std::uint64_t, std::uint64_t>{1, 3}));
    EXPECT_EQ(pane.SelectedBytes(), "ne");
    pane.Append("four\r\n", PaneText::Follows(true, false));
    EXPECT_FALSE(pane.HasSelection());
    EXPECT_EQ(pane.Caret(), pane.Size());
    EXPECT_FALSE(PaneText::Follows(true, true)) << "a selection by the mouse under way is not taken away";
    EXPECT_FALSE(PaneText::Follows(false, false));
    pane.MoveCaret(2, false);
    pane.MoveCaret(100, true);
    EXPECT_EQ(pane.Selection(), (std::pair<std::uint64_t, std::uint64_t>{2, pane.Size()}));
    EXPECT_EQ(pane.UnitOf(pane.Size()), 0u) << "the empty last line";
    EXPECT_EQ(pane.PositionOfUnit(1, 99), 8u) << "past the end of a line: its end";
    pane.Clear();
    EXPECT_EQ(pane.Size(), 0u);
    EXPECT_EQ(pane.Caret(), 0u);
}

TEST(Utf16Text, CountsAndConvertsAsThePaneShowsTheBytes)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string units;
        std::vector<std::uint64_t> byteOfUnit;  // for units 0, 1, ...
    };
    const Case cases[] = {
        {"ASCII with CR LF", "a\r\nb", u"a\r\nb", {0, 1, 2, 3, 4}},
        {"two-byte character", "\xc3\xa9x", u"\u00e9x", {0, 2, 3}},
        {"outside the BMP: both units in the character", "\xf0\x9f\x98\x80!", u"\U0001F600!", {0, 0, 4, 5}},
        {"invalid bytes one each", "\xff\xc3(", u"\xfffd\xfffd(", {0, 1, 2, 3}},
        {"empty", "", u"", {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string out;
        AppendUtf16(c.bytes, out);
        EXPECT_EQ(out, c.units);
        EXPECT_EQ(Utf16Length(c.bytes), c.units.size());
        for (std::size_t unit = 0; unit < c.byteOfUnit.size(); ++unit)
            EXPECT_EQ(ByteOffsetOfUnit(c.bytes, unit), c.byteOfUnit[unit]) << "unit " << unit;
    }
}

TEST(Utf16Index, MapsOffsetsAndPositionsLineByLineAsTheStoreGrowsAndIsCleared)
{
    PaneStore store(5);
    Utf16Index index;
    const std::string text = "a\xc3\xa9\r\n\xf0\x9f\x98\x80z\r\n\xff";  // units: a é CR LF [pair] z CR LF U+FFFD
    std::u16string units;
    AppendUtf16(text, units);
    // Fed in pieces that end inside characters and line ends; checked after each.
    for (std::size_t fed = 0; fed < text.size();) {
        const std::size_t piece = std::min<std::size_t>(3, text.size() - fed);
        store.Append(std::string_view(text).substr(fed, piece));
        fed += piece;
        index.Sync(store);
        std::u16string sofar;
        AppendUtf16(text.substr(0, fed), sofar);
        EXPECT_EQ(index.Length(store), sofar.size()) << "after " << fed << " bytes";
    }
    EXPECT_EQ(index.Length(store), units.size());
    const std::uint64_t positions[] = {0, 1, 3, 4, 5, 9, 10, 11, 12, 13};  // each character's start, and the end
    const std::uint64_t unitsAt[] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10};
    for (std::size_t i = 0; i < std::size(positions); ++i) {
        EXPECT_EQ(index.UnitOf(store, positions[i]), unitsAt[i]) << "position " << positions[i];
        EXPECT_EQ(index.PositionOf(store, unitsAt[i]), positions[i]) << "unit " << unitsAt[i];
    }
    EXPECT_EQ(index.PositionOf(store, 5), 5u) << "the second unit of a pair: the character's start";
    EXPECT_EQ(index.LineOfUnit(4), 1u);
    EXPECT_EQ(index.LineStartUnit(2), 9u);
    store.Clear();
    store.Append("xy");
    index.Reset();
    index.Sync(store);
    EXPECT_EQ(index.Length(store), 2u);
    EXPECT_EQ(index.UnitOf(store, 1), 1u);
}

TEST(PaneText, CaretKeysGoByCharacterLinePageAndEndsKeepingTheColumnUpAndDown)
{
    using Key = PaneText::CaretKey;
    // A window whose characters are all one pixel wide: x is the unit in the line.
    PaneText pane(kSmallBlocks);
    pane.Append("abcd\r\nef\r\nghij\r\nkl", true);
    const auto atX = [&](std::size_t line, int x) { return pane.PositionOfUnit(line, static_cast<std::size_t>(x)); };
    struct Case {
        const char* name;
        std::uint64_t from;
        Key key;
        bool control;
        std::uint64_t to;
    };
    const Case cases[] = {
        {"down to a shorter line: its end", 3, Key::kDown, false, 8},
        {"down again keeps the x given", 3, Key::kPageDown, false, 13},
        {"page down stops at the last line", 11, Key::kPageDown, false, 17},
        {"up from the first line stays on it", 2, Key::kUp, false, 2},
        {"home", 12, Key::kHome, false, 10},
        {"control+end", 0, Key::kEnd, true, 18},
        {"left over CR LF", 6, Key::kLeft, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pane.MoveCaret(c.from, false);
        EXPECT_EQ(pane.KeyTarget(c.key, c.control, 2, static_cast<int>(pane.UnitOf(c.from)), atX), c.to);
    }
}
