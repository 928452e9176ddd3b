// Find forward and back, with and without the case, the count of matches, and Find/Next/Previous with
// the current match's number, each against a plain search of the same text, over a store whose small
// blocks put matches across their boundaries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pane/filtered_lines.h"
#include "pane/match_counter.h"
#include "pane/pane_store.h"
#include "shell/log_search.h"

namespace {
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Every start where needle matches, as a plain search would find them.
std::vector<std::uint64_t> Starts(const std::string& text, const std::string& needle, bool matchCase)
{
    std::vector<std::uint64_t> starts;
    for (size_t at = 0; !needle.empty() && at + needle.size() <= text.size(); ++at) {
        bool same = true;
        for (size_t i = 0; i < needle.size() && same; ++i)
            same = matchCase ? text[at + i] == needle[i] : Fold(text[at + i]) == Fold(needle[i]);
        if (same)
            starts.push_back(at);
    }
    return starts;
}

struct Case {
    const char* what;
    std::string text;
    std::string needle;
    bool matchCase;
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"case-sensitive", "Error error ERROR error\r\n", "error", true},
        {"either case", "Error error ERROR error\r\n", "eRRor", false},
        {"overlaps", "aaaaaa\r\nbaaab\r\n", "aa", true},
        {"across a line end", "first line\r\nsecond\r\nline\r\nsecond", "line\r\nsec", true},
        {"from a second line into a third", "ab\r\ncd\r\nef\r\ngh\r\n", "d\r\ne", true},
        {"none", "nothing to see here\r\n", "absent", false},
        {"bytes that are no letters keep their case", "\xC3\x89t\xC3\xA9 \xC3\xA9T\xC3\xA9\r\n", "\xC3\xA9t\xC3\xA9", false},
        {"longer than the text", "ab", "abc", true},
    };
    return cases;
}

// Find and FindBefore from every position give the match a plain search gives (starts).
void ExpectFindsAsAPlainSearch(const LogBytes& text, const Case& c, const std::vector<std::uint64_t>& starts)
{
    for (std::uint64_t from = 0; from <= text.Size(); ++from) {
        std::uint64_t after = LogBytes::npos, before = LogBytes::npos;
        for (std::uint64_t s : starts) {
            if (s >= from && after == LogBytes::npos)
                after = s;
            if (s < from)
                before = s;
        }
        EXPECT_EQ(text.Find(c.needle, from, c.matchCase), after) << "from " << from;
        EXPECT_EQ(text.FindBefore(c.needle, from, c.matchCase), before) << "before " << from;
    }
}

PaneStore StoreOf(const std::string& text, std::size_t blockSize)
{
    PaneStore store(blockSize);
    EXPECT_TRUE(store.Append(text));
    return store;
}
}  // namespace

TEST(PaneSearch, FindForwardAndBackFindEveryMatchAsAPlainSearchDoes)
{
    for (const Case& c : Cases()) {
        const std::vector<std::uint64_t> starts = Starts(c.text, c.needle, c.matchCase);
        for (std::size_t block : {3u, 4u, 7u, 64u}) {
            SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block));
            ExpectFindsAsAPlainSearch(StoreOf(c.text, block), c, starts);
        }
    }
}

// The lines a filter keeps, read in place from the store: the case's lines with lines that are not kept
// between some of them, so that what is shown comes from runs of one line and of several.
TEST(PaneSearch, AFilteredViewReadsAndFindsAsAPlainSearchOfWhatItShows)
{
    for (const Case& c : Cases()) {
        std::string shown = c.text;
        if (shown.back() != '\n')
            shown += "\r\n";  // a filter keeps whole lines only
        for (std::size_t block : {3u, 7u, 64u}) {
            SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block));
            PaneStore store(block);
            FilteredLines view(store);
            std::size_t line = 0, kept = 0;
            ASSERT_TRUE(store.Append("hidden\r\n"));
            for (std::size_t at = 0; at < shown.size(); ++kept) {
                const std::size_t end = shown.find('\n', at) + 1;
                ASSERT_TRUE(store.Append(shown.substr(at, end - at)));
                view.Keep(line + 1, line + 2);
                line += 1;
                if (kept % 2 == 1) {
                    ASSERT_TRUE(store.Append("not kept\n"));
                    ++line;
                }
                at = end;
            }
            ASSERT_EQ(view.Text(), shown);
            ASSERT_EQ(view.LineCount(), kept + 1);
            for (std::size_t k = 0; k < kept; ++k) {
                const std::uint64_t start = view.LineStart(k);
                EXPECT_EQ(view.LineOf(start), k);
                EXPECT_EQ(view.Bytes(start, view.LineEnd(k)) + (shown[view.LineStart(k + 1) - 2] == '\r' ? "\r\n" : "\n"),
                          view.Bytes(start, view.LineStart(k + 1)));
            }
            for (std::uint64_t p = 0; p < shown.size(); ++p) {
                const std::string_view from = view.PieceFrom(p), to = view.PieceTo(p + 1);
                ASSERT_FALSE(from.empty());
                ASSERT_FALSE(to.empty());
                EXPECT_EQ(from, std::string_view(shown).substr(p, from.size())) << p;
                EXPECT_EQ(to, std::string_view(shown).substr(p + 1 - to.size(), to.size())) << p;
            }
            ExpectFindsAsAPlainSearch(view, c, Starts(shown, c.needle, c.matchCase));
        }
    }
}

TEST(PaneSearch, TheCountInStepsIsEveryMatchAndGoesOnAsTheLogGrows)
{
    for (const Case& c : Cases()) {
        for (std::uint64_t budget : {1u, 5u, 1000u}) {
            SCOPED_TRACE(std::string(c.what) + ", steps of " + std::to_string(budget));
            // The text arrives in two halves, the count going on between them.
            PaneStore store(4);
            const size_t half = c.text.size() / 2;
            ASSERT_TRUE(store.Append(c.text.substr(0, half)));
            MatchCounter counter;
            counter.Start(c.needle, c.matchCase);
            int steps = 0;
            while (!counter.Step(store, budget))
                ASSERT_LT(++steps, 100000);
            EXPECT_EQ(counter.Count(), Starts(c.text.substr(0, half), c.needle, c.matchCase).size());
            ASSERT_TRUE(store.Append(c.text.substr(half)));
            EXPECT_FALSE(counter.Done(store));
            while (!counter.Step(store, budget))
                ASSERT_LT(++steps, 100000);
            EXPECT_EQ(counter.Count(), Starts(c.text, c.needle, c.matchCase).size());
        }
    }
    PaneStore store;
    ASSERT_TRUE(store.Append("x x x"));
    MatchCounter counter;
    counter.Start("x", true);
    counter.Step(store, 100);
    store.Clear();
    ASSERT_TRUE(store.Append("x"));
    counter.Step(store, 100);
    EXPECT_EQ(counter.Count(), 1u) << "a cleared log is counted afresh";
}

TEST(PaneSearch, FindNextAndPreviousGoMatchByMatchWithTheMatchsNumber)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint64_t> starts = Starts(c.text, c.needle, c.matchCase);
        const PaneStore store = StoreOf(c.text, 5);
        LogSearch search;
        const auto first = search.First(store, c.needle, c.matchCase);
        ASSERT_EQ(first.has_value(), !starts.empty());
        if (starts.empty()) {
            EXPECT_FALSE(search.Next(store, c.needle, c.matchCase));
            EXPECT_EQ(search.Number(), 0u);
            continue;
        }
        for (size_t i = 1; i < starts.size(); ++i) {
            const auto next = search.Next(store, c.needle, c.matchCase);
            ASSERT_TRUE(next);
            EXPECT_EQ(next->start, starts[i]);
            EXPECT_EQ(next->end, starts[i] + c.needle.size());
            EXPECT_EQ(search.Number(), i + 1);
        }
        EXPECT_FALSE(search.Next(store, c.needle, c.matchCase)) << "no wrap-around";
        EXPECT_EQ(search.Number(), starts.size()) << "the last match stays current";
        for (size_t i = starts.size() - 1; i-- > 0;) {
            const auto previous = search.Previous(store, c.needle, c.matchCase);
            ASSERT_TRUE(previous);
            EXPECT_EQ(previous->start, starts[i]);
            EXPECT_EQ(search.Number(), i + 1);
        }
        EXPECT_FALSE(search.Previous(store, c.needle, c.matchCase)) << "no wrap-around";
        // Another text, or the other case, is searched from the start.
        search.Next(store, c.needle, c.matchCase);
        const auto again = search.Previous(store, c.needle, !c.matchCase);
        EXPECT_EQ(search.Number(), again ? 1u : 0u);
    }
}

#include "pane/pane_text.h"

TEST(PaneFilter, ShowsTheKeptLinesWholeFollowsNewOnesAndMapsLinesBothWays)
{
    struct Case {
        const char* filter;
        std::string shown;
        std::vector<std::size_t> sources;  // the whole log's line of each shown line
        bool matchCase = true;
    } cases[] = {
        {"", "a error\r\nb ok\r\nc Error\r\nd error again\r\npartial err", {0, 1, 2, 3, 4}},
        {"error", "a error\r\nd error again\r\n", {0, 3}},
        {"-error", "b ok\r\nc Error\r\n", {1, 2}},
        {"err", "a error\r\nd error again\r\n", {0, 3}},  // the line without its end waits for it
        {"\r\n", "", {}},                                  // a line's end is no part of its text
        {"absent", "", {}},
        {"-", "a error\r\nb ok\r\nc Error\r\nd error again\r\n", {0, 1, 2, 3}},
        {"ERROR", "a error\r\nc Error\r\nd error again\r\n", {0, 2, 3}, false},  // as "Match case" unchecked
        {"-ERROR", "b ok\r\n", {1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("filter '") + c.filter + "'");
        PaneText text(8);
        ASSERT_TRUE(text.Append("a error\r\nb ok\r\nc Err", true));
        ASSERT_TRUE(text.SetFilter(c.filter, c.matchCase));
        ASSERT_TRUE(text.Append("or\r\nd error again\r\npartial err", true));
        EXPECT_EQ(text.Store().Text(), c.shown);
        EXPECT_EQ(text.WholeLog().Size(), 50u) << "the whole log kept as it came";
        for (std::size_t i = 0; i < c.sources.size(); ++i) {
            EXPECT_EQ(text.SourceLine(i), c.sources[i]);
            EXPECT_EQ(text.ShownLineFrom(c.sources[i]), i);
        }
    }
    PaneText text;
    ASSERT_TRUE(text.Append("x1\r\ny2\r\nx3\r\ny4\r\n", true));
    ASSERT_TRUE(text.SetFilter("y"));
    EXPECT_EQ(text.ShownLineFrom(2), 1u) << "the first kept line at or after line 2 is y4";
    ASSERT_TRUE(text.SetFilter(""));
    EXPECT_EQ(text.Store().Text(), "x1\r\ny2\r\nx3\r\ny4\r\n") << "all again";
}
