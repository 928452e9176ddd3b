// Log files in the real window: opened whole into the pane, and followed as they grow and rotate.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/ui/support.h"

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
    ASSERT_TRUE(t->OpenLog(path, false));
    t->FlushLog();
    const PaneStore& store = t->LogControl()->Store();
    EXPECT_EQ(store.Size(), std::filesystem::file_size(path)) << "the file alone, as it is";
    EXPECT_EQ(store.Bytes(store.Size() - 21, store.Size()), "the last line\r\nno end");
    EXPECT_EQ(store.Bytes(0, 4), "xxxx");
    EXPECT_FALSE(t->FollowingLog());

    EXPECT_FALSE(t->OpenLog(folder / "missing.log", false));
    t->FlushLog();
    EXPECT_NE(t.PaneText().find("The log file '" + folder / "missing.log" + "' cannot be opened: "), std::string::npos);
}

TEST(LogFile, AFollowedFileShowsEachLineOnceAcrossRenamesAndWhatTheOldFileGotAfterIt)
{
    Folder folder;
    const std::string path = folder / "app.out";
    Append(path, Lines(0, 100));
    TestDialog t;
    ASSERT_TRUE(t->OpenLog(path, true));
    EXPECT_TRUE(t->FollowingLog());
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

    t->FollowLog(false);
    EXPECT_FALSE(t->FollowingLog());
}
