// The Server Log pane through the real dialog: ticks, Clear, Find and Next, Save.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/ui/support.h"
#include "ui/resource.h"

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
    t->AppendLog("first");
    t->AppendLog("second %d", 2);
    EXPECT_EQ(t.PaneText(), "") << "nothing before the tick";
    t->FlushLog();
    EXPECT_EQ(t.PaneText(), "first\r\nsecond 2\r\n");
    t->AppendLog("after clear");
    t->OnClear();
    t->FlushLog();
    EXPECT_EQ(t.PaneText(), "after clear\r\n");
    EXPECT_EQ(t->m_editLog->Caret(), t->m_editLog->Store().Size()) << "the caret ends at the end";
}

TEST(LogPane, FindAndNextSelectOverlappingMatchesOneByOneWithoutWrapping)
{
    TestDialog t;
    t.ShowInPane("aaaa");
    SetSearch(t, "aa");
    t->OnFind();
    EXPECT_EQ(t.Selection(), Range(0, 2));
    EXPECT_TRUE(t->m_btnNext->isVisibleTo(t.dlg.get()));
    t->OnNext();
    EXPECT_EQ(t.Selection(), Range(1, 3));
    t->OnNext();
    EXPECT_EQ(t.Selection(), Range(2, 4));
    t->OnNext();
    EXPECT_EQ(t.Selection().first, t.Selection().second) << "nothing selected";
    EXPECT_FALSE(t->m_btnNext->isVisibleTo(t.dlg.get()));
    EXPECT_EQ(t->m_nFoundPos, 2) << "the last match's position stays";
}

TEST(LogPane, SearchIsCaseSensitiveAndCountsLineEndsAsTwoCharacters)
{
    TestDialog t;
    t.ShowInPane("an Error\nand an error");
    SetSearch(t, "error");
    t->OnFind();
    EXPECT_EQ(t->m_nFoundPos, 17) << "\"Error\" does not match; CR and LF count";
    EXPECT_EQ(t.Selection(), Range(17, 22)) << "the selection is the match's bytes";
    SetSearch(t, "ERROR");
    t->OnFind();
    EXPECT_EQ(t->m_nFoundPos, -1);
    EXPECT_FALSE(t->m_btnNext->isVisibleTo(t.dlg.get()));
}

TEST(LogPane, NextContinuesFromTheStoredMatchAfterNewTextAndFindsNothingAfterClear)
{
    TestDialog t;
    t.ShowInPane("x1 x2");
    SetSearch(t, "x");
    t->OnFind();
    t.ShowInPane("x3");
    EXPECT_EQ(t.Selection().first, t.Selection().second) << "new text took the selection away";
    t->OnNext();
    EXPECT_EQ(t->m_nFoundPos, 3);
    t->OnNext();
    EXPECT_EQ(t->m_nFoundPos, 7) << "the new line, after x1 x2 CR LF";

    t->OnClear();
    t.ShowInPane("x");
    t->OnNext();
    EXPECT_EQ(t.Selection().first, t.Selection().second);
    EXPECT_FALSE(t->m_btnNext->isVisibleTo(t.dlg.get()));
}

TEST(LogPane, SaveWritesThePaneByteForByteWithOneLineEndMore)
{
    TempFolder folder;
    TestDialog t;
    t.saveTo = QString::fromStdString((folder.path / "empty.txt").string());
    t->OnSaveLog();
    EXPECT_EQ(ReadFile(folder.path / "empty.txt"), "\r\n");
    t.ShowInPane("one\ntwo");
    t.ShowInPane("three \xC3\xA4\xE2\x82\xAC\xC2\xA0.");
    t.saveTo = QString::fromStdString((folder.path / "new.txt").string());
    t->OnSaveLog();
    EXPECT_EQ(ReadFile(folder.path / "new.txt"), "one\r\ntwothree \xC3\xA4\xE2\x82\xAC\xC2\xA0.\r\n\r\n");
    ASSERT_EQ(t.messages.size(), 2u);
    EXPECT_EQ(t.messages[1], "Saved. ok");
}

TEST(LogPane, AFailedSaveIsReportedNotCalledOk)
{
    TestDialog t;
    t.saveTo = "/nonexistent-folder/log.txt";
    t->OnSaveLog();
    ASSERT_EQ(t.messages.size(), 1u);
    EXPECT_TRUE(t.messages[0].contains("/nonexistent-folder/log.txt"));
    EXPECT_TRUE(t.messages[0].contains("No such file or directory"));

    t.messages.clear();
    t.saveTo = "/dev/full";
    t->OnSaveLog();
    ASSERT_EQ(t.messages.size(), 1u);
    EXPECT_TRUE(t.messages[0].contains("No space left on device")) << t.messages[0].toStdString();

    t.messages.clear();
    t.saveTo.clear();  // cancelled
    t->OnSaveLog();
    EXPECT_TRUE(t.messages.empty());
}

TEST(LogPane, BytesThatAreNotUtf8ComeBackExactlyAndFindSelectsTheRightText)
{
    // Invalid and cut-off sequences, an overlong form, an encoded surrogate, and a character beyond the
    // BMP before the match: each must keep its bytes and its place.
    const std::string bytes = "bad \xFF\xFE \xC3 \xE2\x82 \xC0\xAF \xED\xA0\x80 \xF0\x9F\x98\x80 target \x80";
    TempFolder folder;
    TestDialog t;
    t.ShowInPane(bytes.c_str());
    EXPECT_EQ(t.PaneText(), bytes + "\r\n");

    SetSearch(t, "target");
    t->OnFind();
    const std::size_t at = bytes.find("target");
    EXPECT_EQ(t->m_nFoundPos, static_cast<int>(at));
    EXPECT_EQ(t->m_editLog->SelectedBytes(), "target");

    t.saveTo = QString::fromStdString((folder.path / "bytes.txt").string());
    t->OnSaveLog();
    EXPECT_EQ(ReadFile(folder.path / "bytes.txt"), bytes + "\r\n\r\n");
}
