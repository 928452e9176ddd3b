// Log files in the real window: opened whole into the pane, and followed as they grow and rotate.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "connection/viewer_title.h"
#include "tests/ui/support.h"
#include "ui/ip_address_edit.h"

namespace {
struct Folder {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("orvnt-logfile-" + std::to_string(getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

void Append(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
}

std::string Lines(int from, int to)
{
    std::string text;
    for (int i = from; i < to; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

}  // namespace

TEST(LogFile, AnOpenedFileIsInThePaneByteForByteUpToItsLastLine)
{
    Folder folder;
    const std::string path = folder / "big.log";
    {
        std::ofstream out(path, std::ios::binary);
        const std::string line(99, 'x');
        for (int i = 0; i < 1000000; ++i)
            out << line << '\n';  // 100 MB
        out << "the last line\r\nno end";
    }
    TestDialog t;
    t.ShowInPane("before");
    ASSERT_TRUE(t->Core().OpenLog(path, false));
    t->Core().FlushLog();
    const LogBytes& store = t->LogControl()->Store();
    EXPECT_EQ(store.Size(), std::filesystem::file_size(path)) << "the file alone, as it is";
    EXPECT_EQ(store.Bytes(store.Size() - 21, store.Size()), "the last line\r\nno end");
    EXPECT_EQ(store.Bytes(0, 4), "xxxx");
    EXPECT_FALSE(t->Core().FollowingLog());

    EXPECT_FALSE(t->Core().OpenLog(folder / "missing.log", false));
    t->Core().FlushLog();
    EXPECT_NE(t.PaneText().find("The log file '" + folder / "missing.log" + "' cannot be opened: "), std::string::npos);
    EXPECT_FALSE(t->Core().OpenLog(folder.path.string(), false));
    t->Core().FlushLog();
    EXPECT_NE(t.PaneText().find("The log file '" + folder.path.string() + "' cannot be opened: it is a folder.\r\n"),
              std::string::npos);
}

// A file this large is shown in place, not copied; what it must not do is lose data or end the program.
TEST(LogFile, ALargeFileShownInPlaceIsNotSavedOverAndOutlivesBeingCutShorter)
{
    Folder folder;
    const std::string path = folder / "large.log";
    const std::string lines = Lines(0, 100000);  // about 1 MB
    for (int i = 0; i < 40; ++i)
        Append(path, lines);
    Append(path, "the last line\n");
    const auto size = std::filesystem::file_size(path);
    TestDialog t;
    ASSERT_TRUE(t->Core().OpenLog(path, false));
    const LogBytes& store = t->LogControl()->Store();
    ASSERT_EQ(store.Size(), size);
    EXPECT_EQ(store.Bytes(size - 14, size), "the last line\n");

    t.saveTo = QString::fromStdString(path);
    t->Core().OnSaveLog();
    ASSERT_FALSE(t.messages.empty());
    EXPECT_TRUE(t.messages.back().contains("cannot be saved over it")) << t.messages.back().toStdString();
    EXPECT_EQ(t.kinds.back(), MessageKind::kError);
    EXPECT_EQ(std::filesystem::file_size(path), size) << "the file as it was";
    const std::string link = folder / "other-name.log";
    std::filesystem::create_symlink(path, link);
    t.saveTo = QString::fromStdString(link);
    t->Core().OnSaveLog();
    EXPECT_TRUE(t.messages.back().contains("cannot be saved over it")) << "the same file by another name";
    t.saveTo = QString::fromStdString(folder / "copy.log");
    t->Core().OnSaveLog();
    EXPECT_EQ(std::filesystem::file_size(folder / "copy.log"), size + 1)
        << "saved elsewhere: the log and a line end of its own kind (LF)";

    // Its writer cuts it: what was cut away reads as zero bytes, searching and drawing it go on.
    std::filesystem::resize_file(path, 1000);
    EXPECT_EQ(store.Bytes(0, 7), "line 0\n");
    EXPECT_EQ(store.Bytes(2000, 2004), std::string(4, '\0'));
    EXPECT_EQ(store.Bytes(size - 14, size), "the last line\n") << "the tail past the whole blocks was copied";
    static_cast<QLineEdit*>(t->GetDlgItem(IDC_SEARCH_TEXT))->setText("the last line");
    t->Core().OnFind();
    const std::size_t cut = store.LineCount() / 2;
    EXPECT_EQ(t->LogControl()->Text().Drawn(cut).text.units,
              std::u16string(store.LineEnd(cut) - store.LineStart(cut), u'\uFFFD'))
        << "a line cut away is drawn as the NUL characters it now reads as";
    ASSERT_TRUE(t->Core().OpenLog(path, false));
    EXPECT_EQ(store.Size(), 1000u) << "opened again, as it is now";
}

TEST(LogFile, AFollowedFileShowsEachLineOnceAcrossRenamesAndWhatTheOldFileGotAfterIt)
{
    Folder folder;
    const std::string path = folder / "app.out";
    Append(path, Lines(0, 100));
    TestDialog t;
    ASSERT_TRUE(t->Core().OpenLog(path, true));
    EXPECT_TRUE(t->Core().FollowingLog());
    Append(path, Lines(100, 200));
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "line 199\n"); }));

    for (int round = 0; round < 2; ++round) {
        const int base = 1000 * (round + 1);
        // Renamed away as rotation does, the writer still holding it: its last lines, then a new file.
        std::FILE* old = std::fopen(path.c_str(), "ab");
        ASSERT_NE(old, nullptr);
        std::filesystem::rename(path, path + "." + std::to_string(round + 1));
        std::fputs(Lines(base, base + 10).c_str(), old);
        std::fclose(old);
        Append(path, Lines(base + 10, base + 50));
        ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "line " + std::to_string(base + 49) + "\n"); }));
    }
    const std::string pane = t.PaneText();
    EXPECT_EQ(Count(pane, "line "), 200u + 2 * 50) << "every line, once";
    EXPECT_LT(pane.find("line 1009\n"), pane.find("line 1010\n")) << "the old file's last lines come first";
    EXPECT_EQ(Count(pane, "was replaced: following the new file from its start."), 2u);

    t->Core().FollowLog(false);
    EXPECT_FALSE(t->Core().FollowingLog());
}

// One source at a time: Connect while a file is followed stops the following, with a line saying so,
// and the title names what the pane shows.
TEST(LogFile, ConnectWhileFollowingStopsTheFollowingAndTheTitleNamesTheSource)
{
    Folder folder;
    const std::string path = folder / "app.out";
    Append(path, Lines(0, 10));
    TestDialog t;
    EXPECT_EQ(t->windowTitle().toStdString(), kViewerTitle);
    ASSERT_TRUE(t->Core().OpenLog(path, true));
    EXPECT_EQ(t->windowTitle().toStdString(), path + " - " + kViewerTitle);

    PosixListener server;
    t->ServerControl()->setText("127.0.0.1");
    static_cast<QLineEdit*>(t->GetDlgItem(IDC_PORT))->setText(QString::number(server.Port()));
    t->ConnectButton()->click();
    const int peer = server.Accept();
    EXPECT_FALSE(t->Core().FollowingLog());
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(t->windowTitle().toStdString(), address + " - " + kViewerTitle);
    SendAll(peer, "from the server\n");
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "from the server\r\n"); }));
    Append(path, "written after\n");
    const std::string pane = t.PaneText();
    const std::size_t stopped = pane.find("Following the log file '" + path + "' stopped: what follows comes from the network.\r\n");
    ASSERT_NE(stopped, std::string::npos) << pane;
    EXPECT_LT(pane.find("line 9\n"), stopped);
    EXPECT_LT(stopped, pane.find("Connecting to Server (127.0.0.1)")) << "the mark stands where the server's part begins";
    for (int i = 0; i < 5; ++i)
        t->OnTimer(kRefreshTimerId);
    EXPECT_FALSE(Has(t.PaneText(), "written after")) << "the file is no longer followed";

    ::close(peer);
    ASSERT_TRUE(TickUntil(t, [&] { return !t->Core().Worker().Running(); }));
    EXPECT_EQ(t->windowTitle().toStdString(), address + " - " + kViewerTitle) << "what the pane shows, after the end too";
}

// copytruncate: the file is copied away and cut to nothing in place, then written on.
TEST(LogFile, AFollowedFileCutShorterIsSaidToBeCutAndReadAgainFromItsStart)
{
    Folder folder;
    const std::string path = folder / "app.out";
    Append(path, Lines(0, 100));
    TestDialog t;
    ASSERT_TRUE(t->Core().OpenLog(path, true));
    std::filesystem::resize_file(path, 0);
    Append(path, Lines(500, 510));
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "line 509\n"); }));
    const std::string pane = t.PaneText();
    EXPECT_EQ(Count(pane, "'" + path + "' was cut shorter: following it again from its start."), 1u) << pane;
    EXPECT_FALSE(Has(pane, "was replaced"));
    for (int i = 500; i < 510; ++i)
        EXPECT_EQ(Count(pane, "line " + std::to_string(i) + "\n"), 1u) << "each new line once";
    EXPECT_EQ(Count(pane, "line 99\n"), 1u) << "the first part once";
    EXPECT_TRUE(t->Core().FollowingLog());
}
