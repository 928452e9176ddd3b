// The Server Log pane as assistive technology reads it through Qt's accessibility, in process: the
// interface the AT-SPI bridge answers from.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>


#include "tests/ui/support.h"
#include "shell/resource.h"

namespace {
QAccessibleTextInterface* TextOf(TestDialog& t)
{
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(t->LogControl());
    return pane != nullptr ? pane->textInterface() : nullptr;
}
}  // namespace

// In the desktop's conventions: a line end is one "\n", as other text controls give it, and a NUL byte
// (which D-Bus strings cannot carry) is U+FFFD.
TEST(LogPaneAccessible, GivesTheTextItsLinesWordsAndCharactersByUtf16Offset)
{
    TestDialog t;
    static const char kReceived[] = "first line\nsecond \xf0\x9f\x98\x80 word\n\xff e\0nd";
    t->Core().AppendReceived({}, std::string_view(kReceived, sizeof kReceived - 1), {});
    t->Core().FlushLog();
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(t->LogControl());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->text(QAccessible::Name), "Server Log");
    EXPECT_TRUE(pane->state().readOnly);
    EXPECT_TRUE(pane->state().multiLine);
    QAccessibleTextInterface* text = pane->textInterface();
    ASSERT_NE(text, nullptr);
    // One entry with line breaks inside: no line end is added after it.
    const QString whole = QString::fromUtf8("first line\nsecond \xf0\x9f\x98\x80 word\n") + QChar(0xFFFD) + " e" +
                          QChar(0xFFFD) + "nd";
    EXPECT_EQ(text->characterCount(), whole.size());
    EXPECT_EQ(text->text(0, text->characterCount()), whole);
    EXPECT_EQ(text->text(11, 17), "second");
    EXPECT_EQ(text->text(whole.size() - 3, whole.size()), QString(QChar(0xFFFD)) + "nd") << "the NUL's offset counts one";

    struct Case {
        const char* name;
        int offset;
        QAccessible::TextBoundaryType boundary;
        QString at, before, after;
    };
    const Case cases[] = {
        {"line", 13, QAccessible::LineBoundary, whole.mid(11, 15), "first line\n", whole.mid(26)},
        {"first line has none before", 3, QAccessible::LineBoundary, "first line\n", "", whole.mid(11, 15)},
        {"word", 2, QAccessible::WordBoundary, "first", "", " "},
        {"a character outside the BMP is its two units", 18, QAccessible::CharBoundary,
         QString::fromUtf8("\xf0\x9f\x98\x80"), " ", " "},
        {"an invalid byte is one character", 26, QAccessible::CharBoundary, QString(QChar(0xFFFD)), "\n", " "},
        {"a line end is one character", 10, QAccessible::CharBoundary, "\n", "e", "s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int start = -1, end = -1;
        EXPECT_EQ(text->textAtOffset(c.offset, c.boundary, &start, &end), c.at);
        EXPECT_EQ(whole.mid(start, end - start), c.at);
        EXPECT_EQ(text->textBeforeOffset(c.offset, c.boundary, &start, &end), c.before);
        EXPECT_EQ(text->textAfterOffset(c.offset, c.boundary, &start, &end), c.after);
    }
}

// The events that tell of new text and of the caret's moves go out only while assistive technology
// listens, which needs a platform with an accessibility bus: the bus test checks them.
TEST(LogPaneAccessible, FollowsTheSelectionAndTheCaretBothWays)
{
    TestDialog t;
    t.ShowInPane("alpha beta");
    t.ShowInPane("gamma \xc3\xa9 delta");

    static_cast<QLineEdit*>(t->GetDlgItem(IDC_SEARCH_TEXT))->setText("delta");
    t->Core().OnFind();
    QAccessibleTextInterface* text = TextOf(t);
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->selectionCount(), 1);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(text->text(start, end), "delta");
    EXPECT_EQ(start, 19) << "the line end counts one unit, and so does the two-byte character";
    EXPECT_EQ(text->cursorPosition(), end);

    text->setSelection(0, 0, 5);
    EXPECT_EQ(t->LogControl()->SelectedBytes(), "alpha");
    text->setCursorPosition(18);
    EXPECT_EQ(t->LogControl()->Caret(), 20u) << "after the two bytes of \xc3\xa9";
    EXPECT_EQ(text->selectionCount(), 0);
}
