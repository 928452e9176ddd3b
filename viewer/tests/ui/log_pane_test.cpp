// The Server Log pane through the real dialog: ticks, Clear, Find and Next, Save.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/ui/support.h"
#include "shell/resource.h"

namespace {
void SetSearch(TestDialog& t, const char* text) { static_cast<QLineEdit*>(t->GetDlgItem(IDC_SEARCH_TEXT))->setText(text); }

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct TempFolder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("orvnt-pane-" + std::to_string(getpid()));
    TempFolder() { std::filesystem::create_directories(path); }
    ~TempFolder() { std::filesystem::remove_all(path); }
};
}  // namespace

TEST(LogPane, MessagesReachThePaneOnTheTickInTheirOrderAndClearKeepsWhatIsPending)
{
    TestDialog t;
    t->Core().AppendLog("first");
    t->Core().AppendLog("second %d", 2);
    EXPECT_EQ(t.PaneText(), "") << "nothing before the tick";
    t->Core().FlushLog();
    EXPECT_EQ(t.PaneText(), "first\r\nsecond 2\r\n");
    t->Core().AppendLog("after clear");
    t->Core().OnClear();
    t->Core().FlushLog();
    EXPECT_EQ(t.PaneText(), "after clear\r\n");
    EXPECT_EQ(t->LogControl()->Caret(), t->LogControl()->Store().Size()) << "the caret ends at the end";
}

TEST(LogPane, FindAndNextSelectOverlappingMatchesOneByOneWithoutWrapping)
{
    TestDialog t;
    t.ShowInPane("aaaa");
    SetSearch(t, "aa");
    t->Core().OnFind();
    EXPECT_EQ(t.Selection(), Range(0, 2));
    EXPECT_TRUE(t->NextButton()->isVisibleTo(t.dlg.get()));
    t->Core().OnNext();
    EXPECT_EQ(t.Selection(), Range(1, 3));
    t->Core().OnNext();
    EXPECT_EQ(t.Selection(), Range(2, 4));
    t->Core().OnNext();
    EXPECT_EQ(t.Selection().first, t.Selection().second) << "nothing selected";
    EXPECT_FALSE(t->NextButton()->isVisibleTo(t.dlg.get()));
    EXPECT_EQ(t->Core().FoundPosition(), 2) << "the last match's position stays";
}

TEST(LogPane, NextAfterTheSearchBoxChangedSearchesTheNewTextFromTheStart)
{
    TestDialog t;
    t.ShowInPane("beta alpha beta alpha");
    SetSearch(t, "alpha");
    t->Core().OnFind();
    EXPECT_EQ(t.Selection(), Range(5, 10));
    SetSearch(t, "beta");
    t->Core().OnNext();
    EXPECT_EQ(t.Selection(), Range(0, 4)) << "the box's text, not the one Find was pressed for";
    t->Core().OnNext();
    EXPECT_EQ(t.Selection(), Range(11, 15));
}

TEST(LogPane, SearchIsCaseSensitiveAndCountsLineEndsAsTwoCharacters)
{
    TestDialog t;
    t.ShowInPane("an Error\nand an error");
    SetSearch(t, "error");
    t->Core().OnFind();
    EXPECT_EQ(t->Core().FoundPosition(), 17) << "\"Error\" does not match; CR and LF count";
    EXPECT_EQ(t.Selection(), Range(17, 22)) << "the selection is the match's bytes";
    SetSearch(t, "ERROR");
    t->Core().OnFind();
    EXPECT_EQ(t->Core().FoundPosition(), -1);
    EXPECT_FALSE(t->NextButton()->isVisibleTo(t.dlg.get()));
}

TEST(LogPane, PreviousGoesBackMatchCaseChoosesTheCaseAndTheCountShowsOnTheTick)
{
    TestDialog t;
    t.ShowInPane("Error error ERROR\nerror");
    auto* matchCase = static_cast<QCheckBox*>(t->GetDlgItem(IDC_MATCH_CASE));
    auto* previous = static_cast<QPushButton*>(t->GetDlgItem(IDC_PREVIOUS));
    auto* count = static_cast<QLabel*>(t->GetDlgItem(IDC_MATCH_COUNT));
    ASSERT_TRUE(matchCase->isChecked()) << "the case matches unless told otherwise, as always";
    EXPECT_FALSE(previous->isVisibleTo(t.dlg.get()));

    SetSearch(t, "error");
    t->Core().OnFind();
    EXPECT_EQ(t.Selection(), Range(6, 11));
    t->Core().FlushLog();
    t->Core().ShowMatchCount();
    EXPECT_EQ(count->text().toStdString(), "1 of 2");

    matchCase->setChecked(false);
    t->Core().OnFind();
    EXPECT_EQ(t.Selection(), Range(0, 5));
    t->Core().ShowMatchCount();
    EXPECT_EQ(count->text().toStdString(), "1 of 4");
    t->Core().OnNext();
    t->Core().OnNext();
    EXPECT_EQ(t.Selection(), Range(12, 17));
    EXPECT_EQ(count->text().toStdString(), "3 of 4");
    EXPECT_TRUE(previous->isVisibleTo(t.dlg.get()));
    t->Core().OnPrevious();
    EXPECT_EQ(t.Selection(), Range(6, 11));
    EXPECT_EQ(count->text().toStdString(), "2 of 4");
    t->Core().OnPrevious();
    t->Core().OnPrevious();
    EXPECT_EQ(t.Selection().first, t.Selection().second) << "nothing before the first";
    EXPECT_FALSE(previous->isVisibleTo(t.dlg.get()));
    EXPECT_TRUE(t->NextButton()->isVisibleTo(t.dlg.get())) << "the way back is offered";
    t->Core().OnNext();
    EXPECT_EQ(t.Selection(), Range(6, 11));

    t.ShowInPane("ERROR");
    t->Core().ShowMatchCount();
    EXPECT_EQ(count->text().toStdString(), "2 of 5") << "new lines are counted as they arrive";
    SetSearch(t, "absent");
    t->Core().OnFind();
    t->Core().ShowMatchCount();
    EXPECT_EQ(count->text().toStdString(), "");
    EXPECT_FALSE(previous->isVisibleTo(t.dlg.get()));
}

TEST(LogPane, NextContinuesFromTheStoredMatchAfterNewTextAndFindsNothingAfterClear)
{
    TestDialog t;
    t.ShowInPane("x1 x2");
    SetSearch(t, "x");
    t->Core().OnFind();
    t.ShowInPane("x3");
    EXPECT_EQ(t.Selection().first, t.Selection().second) << "new text took the selection away";
    t->Core().OnNext();
    EXPECT_EQ(t->Core().FoundPosition(), 3);
    t->Core().OnNext();
    EXPECT_EQ(t->Core().FoundPosition(), 7) << "the new line, after x1 x2 CR LF";

    t->Core().OnClear();
    t.ShowInPane("x");
    t->Core().OnNext();
    EXPECT_EQ(t.Selection().first, t.Selection().second);
    EXPECT_FALSE(t->NextButton()->isVisibleTo(t.dlg.get()));
}

TEST(LogPane, AFilterOverAMillionLinesShowsExactlyTheMatchingOnesFollowsNewOnesAndSavesWhatItShows)
{
    TempFolder folder;
    TestDialog t;
    t->show();
    std::string lines;
    for (int i = 0; i < 1000000; ++i)
        lines += "line " + std::to_string(i) + (i % 1000 == 7 ? " ERROR disk\n" : " ok\n");
    ASSERT_TRUE(t->LogControl()->AppendSystemText(lines));
    auto* filter = static_cast<QLineEdit*>(t->GetDlgItem(IDC_FILTER_TEXT));
    EXPECT_EQ(filter->accessibleName().toStdString(), "Show lines containing:");
    filter->setText("ERROR");
    t->Core().ApplyFilterNow();
    const LogBytes& shown = t->LogControl()->Store();
    ASSERT_EQ(shown.LineCount(), 1000u + 1) << "a thousand lines, each ended";
    EXPECT_EQ(shown.Bytes(shown.LineStart(0), shown.LineEnd(0)), "line 7 ERROR disk");
    EXPECT_EQ(shown.Bytes(shown.LineStart(999), shown.LineEnd(999)), "line 999007 ERROR disk");

    t.ShowInPane("new ok");
    t.ShowInPane("new ERROR");
    EXPECT_EQ(shown.Bytes(shown.LineStart(1000), shown.LineEnd(1000)), "new ERROR") << "a new line that matches";
    SetSearch(t, "ERROR");
    t->Core().OnFind();
    EXPECT_EQ(t.Selection(), Range(7, 12)) << "Find searches what is shown";

    t.saveTo = QString::fromStdString((folder.path / "errors.txt").string());
    t->Core().OnSaveLog();
    const std::string saved = ReadFile(folder.path / "errors.txt");
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 1001 + 1) << "the shown lines, and one more line end";
    EXPECT_EQ(saved.find(" ok"), std::string::npos);

    // The view at a shown line; cleared, the filter shows every line again from that same line.
    t->LogControl()->verticalScrollBar()->setValue(500);
    const std::size_t source = t->LogControl()->Text().SourceLine(t->LogControl()->FirstVisibleLine());
    filter->setText("");
    t->Core().ApplyFilterNow();
    EXPECT_EQ(t->LogControl()->Store().LineCount(), 1000003u);
    EXPECT_EQ(t->LogControl()->FirstVisibleLine(), source);
    t->hide();
}

TEST(LogPane, TheFilterFollowsMatchCaseAsFindDoes)
{
    TestDialog t;
    t.ShowInPane("a ERROR");
    t.ShowInPane("b error");
    t.ShowInPane("c ok");
    auto* matchCase = static_cast<QCheckBox*>(t->GetDlgItem(IDC_MATCH_CASE));
    matchCase->setChecked(true);
    static_cast<QLineEdit*>(t->GetDlgItem(IDC_FILTER_TEXT))->setText("error");
    t->Core().ApplyFilterNow();
    EXPECT_EQ(t.PaneText(), "b error\r\n");
    matchCase->setChecked(false);  // applied again at once
    EXPECT_EQ(t.PaneText(), "a ERROR\r\nb error\r\n");
}

TEST(LogPane, SaveWritesThePaneByteForByteWithOneLineEndMore)
{
    TempFolder folder;
    TestDialog t;
    t.saveTo = QString::fromStdString((folder.path / "empty.txt").string());
    t->Core().OnSaveLog();
    EXPECT_EQ(ReadFile(folder.path / "empty.txt"), "\r\n");
    t.ShowInPane("one\ntwo");
    t.ShowInPane("three \xC3\xA4\xE2\x82\xAC\xC2\xA0.");
    t.saveTo = QString::fromStdString((folder.path / "new.txt").string());
    t->Core().OnSaveLog();
    EXPECT_EQ(ReadFile(folder.path / "new.txt"), "one\r\ntwothree \xC3\xA4\xE2\x82\xAC\xC2\xA0.\r\n\r\n");
    ASSERT_EQ(t.messages.size(), 2u);
    EXPECT_EQ(t.messages[1], "Saved. ok");
    EXPECT_EQ(t.kinds[1], MessageKind::kInformation);
}

TEST(LogPane, AFailedSaveIsReportedNotCalledOk)
{
    TestDialog t;
    t.saveTo = "/nonexistent-folder/log.txt";
    t->Core().OnSaveLog();
    ASSERT_EQ(t.messages.size(), 1u);
    EXPECT_TRUE(t.messages[0].contains("/nonexistent-folder/log.txt"));
    EXPECT_TRUE(t.messages[0].contains("No such file or directory"));
    EXPECT_EQ(t.kinds[0], MessageKind::kError) << "shown as a failure";

    t.messages.clear();
    t.saveTo = "/dev/full";
    t->Core().OnSaveLog();
    ASSERT_EQ(t.messages.size(), 1u);
    EXPECT_TRUE(t.messages[0].contains("No space left on device")) << t.messages[0].toStdString();

    t.messages.clear();
    t.saveTo.clear();  // cancelled
    t->Core().OnSaveLog();
    EXPECT_TRUE(t.messages.empty());
}

TEST(LogPane, BytesThatAreNotUtf8ComeBackExactlyAndFindSelectsTheRightText)
{
    // Invalid and cut-off sequences, an overlong form, an encoded surrogate, and a character beyond the
    // BMP before the match: each must keep its bytes and its place.
    // Line and paragraph separators and noncharacters are text to the pane, never line breaks.
    const std::string bytes = "bad \xFF\xFE \xC3 \xE2\x82 \xC0\xAF \xED\xA0\x80 \xF0\x9F\x98\x80 "
                              "\xE2\x80\xA8 \xE2\x80\xA9 \xEF\xB7\x90 \xEF\xB7\x91 target \x80";
    TempFolder folder;
    TestDialog t;
    t.ShowInPane(bytes.c_str());
    EXPECT_EQ(t.PaneText(), bytes + "\r\n");
    EXPECT_EQ(t->LogControl()->Store().LineCount(), 2u);

    SetSearch(t, "target");
    t->Core().OnFind();
    const std::size_t at = bytes.find("target");
    EXPECT_EQ(t->Core().FoundPosition(), static_cast<int>(at));
    EXPECT_EQ(t->LogControl()->SelectedBytes(), "target");

    t.saveTo = QString::fromStdString((folder.path / "bytes.txt").string());
    t->Core().OnSaveLog();
    EXPECT_EQ(ReadFile(folder.path / "bytes.txt"), bytes + "\r\n\r\n");
}

namespace {
void Fill(TestDialog& t, int from, int to)
{
    std::string lines;
    for (int i = from; i < to; ++i)
        lines += "line " + std::to_string(i) + "\n";
    ASSERT_TRUE(t->LogControl()->AppendSystemText(lines));
}

void Mouse(LogPane* pane, QEvent::Type type, QPoint at, Qt::MouseButtons held, Qt::KeyboardModifiers mods = {})
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, pane->viewport()->mapToGlobal(at), button, held, mods);
    QApplication::sendEvent(pane->viewport(), &event);
}

void Key(LogPane* pane, int key, Qt::KeyboardModifiers mods = {})
{
    QKeyEvent event(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(pane, &event);
}
}  // namespace

TEST(LogPane, TheViewFollowsTheEndOnlyWhileItIsAtTheEnd)
{
    TestDialog t;
    LogPane* pane = t->LogControl();
    QScrollBar* bar = pane->verticalScrollBar();
    Fill(t, 0, 1000);
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "at the end, the view follows it";

    bar->setValue(10);
    pane->SelectSystemRange(pane->Store().LineStart(11), pane->Store().LineEnd(11));
    bar->setValue(10);
    const Range chosen = t.Selection();
    Fill(t, 1000, 2000);
    EXPECT_EQ(bar->value(), 10) << "scrolled away, the view stays";
    EXPECT_EQ(t.Selection(), chosen) << "and so does the selection";
    EXPECT_EQ(pane->SelectedBytes(), "line 11");

    bar->setValue(bar->maximum());
    Fill(t, 2000, 2100);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(pane->FirstVisibleLine() + pane->viewport()->height() / pane->fontMetrics().height(), 2101u);
    EXPECT_EQ(t.Selection(), Range(pane->Store().Size(), pane->Store().Size())) << "following, the caret is at the end";
}

TEST(LogPane, TheMouseAndTheKeyboardSelectBytesThatCopyGives)
{
    TestDialog t;
    LogPane* pane = t->LogControl();
    t.ShowInPane("first line\nsecond \xC3\xA4 \xFF line");
    const int lineHeight = pane->fontMetrics().height();

    Mouse(pane, QEvent::MouseButtonPress, QPoint(1, lineHeight / 2), Qt::LeftButton);
    Mouse(pane, QEvent::MouseMove, QPoint(2000, lineHeight + lineHeight / 2), Qt::LeftButton);
    Mouse(pane, QEvent::MouseButtonRelease, QPoint(2000, lineHeight + lineHeight / 2), Qt::NoButton);
    EXPECT_EQ(pane->SelectedBytes(), "first line\r\nsecond \xC3\xA4 \xFF line");

    Key(pane, Qt::Key_Home);
    Key(pane, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(pane->SelectedBytes(), "s");
    for (int i = 0; i < 7; ++i)
        Key(pane, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(pane->SelectedBytes(), "second \xC3\xA4") << "a character is one step, whatever its bytes";
    Key(pane, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(pane->Selection().second, 12u) << "the anchor stays at the second line's start";
    EXPECT_GT(pane->Selection().first, 0u) << "the caret keeps its place across the line";
    EXPECT_LT(pane->Selection().first, 12u);

    Key(pane, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(pane->SelectedBytes().c_str()));
    Key(pane, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(pane->SelectedBytes(), pane->Store().Text());
    Key(pane, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(pane->Store().Text().c_str()));
}

// A line of megabytes is laid out in cells of one byte: the keys, the mouse, Find and Save work across
// it, and what is in sight is drawn from where the view is.
TEST(LogPane, ALongLineWorksWithTheKeysTheMouseFindAndSave)
{
    TempFolder folder;
    TestDialog t;
    t->show();
    LogPane* pane = t->LogControl();
    std::string line(5u << 20, 'w');
    line.replace(line.size() - 40, 6, "NEEDLE");
    line.replace(line.size() - 3, 2, "\xC3\xA4");  // a two-byte character near the end
    t->Core().AppendReceived({}, line + "\na short line after it\n", {});
    t->Core().FlushLog();
    ASSERT_TRUE(pane->Text().LaidOutInCells(0));
    EXPECT_FALSE(pane->Text().LaidOutInCells(1));
    const std::uint64_t end = pane->Store().LineEnd(0);

    pane->SelectSystemRange(0, 0);
    Key(pane, Qt::Key_End);
    EXPECT_EQ(pane->Caret(), end);
    EXPECT_TRUE(pane->viewport()->rect().contains(pane->PositionRect(end).topLeft())) << "the view went to the line's end";
    Key(pane, Qt::Key_Left);
    Key(pane, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(pane->SelectedBytes(), "\xC3\xA4") << "a character is one step, whatever its bytes";
    // The mouse at a cell: the character there.
    const std::uint64_t at = end - 20;
    const QRect cell = pane->PositionRect(at);
    Mouse(pane, QEvent::MouseButtonPress, cell.topLeft() + QPoint(1, 1), Qt::LeftButton);
    Mouse(pane, QEvent::MouseButtonRelease, cell.topLeft() + QPoint(1, 1), Qt::NoButton);
    EXPECT_EQ(pane->Caret(), at);
    Key(pane, Qt::Key_Down);
    EXPECT_EQ(pane->Store().LineOf(pane->Caret()), 1u) << "down from a long line to a short one";

    static_cast<QLineEdit*>(t->GetDlgItem(IDC_SEARCH_TEXT))->setText("NEEDLE");
    t->Core().OnFind();
    EXPECT_EQ(pane->SelectedBytes(), "NEEDLE");
    EXPECT_TRUE(pane->viewport()->rect().contains(pane->PositionRect(pane->Selection().first).topLeft()));
    const QImage drawn = pane->viewport()->grab().toImage();
    const QColor background = pane->palette().color(QPalette::Base);
    bool inked = false;
    for (int y = 0; y < pane->fontMetrics().height() && !inked; ++y)
        for (int x = 0; x < drawn.width() && !inked; ++x)
            inked = drawn.pixelColor(x, y) != background;
    EXPECT_TRUE(inked) << "the part of the line in sight is drawn";

    t.saveTo = QString::fromStdString((folder.path / "long.txt").string());
    t->Core().OnSaveLog();
    EXPECT_EQ(ReadFile(folder.path / "long.txt"), line + "\r\na short line after it\r\n\r\n");
    t->hide();
}
