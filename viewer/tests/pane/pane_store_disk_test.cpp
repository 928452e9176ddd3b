// The Server Log's store kept on disk: full blocks read back from an unnamed file of the user's, the
// text the same as in memory, and a disk that fills losing nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>

#include "testing/small_disk.h"
#endif

#include "pane/pane_store.h"
#include "winapi/errors/errors.h"

namespace {
// Blocks of the smallest size a mapping's offset allows, so that a test fills many.
constexpr std::size_t kBlock = 64 * 1024;

struct Folder {
    Folder()
    {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path = (std::filesystem::temp_directory_path() / ("pane-store-" + std::to_string(stamp))).string();
        std::filesystem::create_directory(path);
    }
    ~Folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

std::string Lines(std::size_t bytes, char mark)
{
    std::string text;
    for (std::size_t i = 0; text.size() < bytes; ++i)
        text += std::string("line ") + mark + ' ' + std::to_string(i) + "\r\n";
    text.resize(bytes);
    return text;
}

std::size_t Entries(const std::string& folder)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++n;
    return n;
}
}  // namespace

TEST(PaneStoreOnDisk, FullBlocksAreReadBackFromAnUnnamedFileAndTheTextIsTheSame)
{
    Folder folder;
    const std::string cache = folder.path + "/cache/viewer";  // made, for the user alone
    PaneStore store(kBlock);
    ASSERT_EQ(store.KeepOnDisk(cache), 0u);
    std::string all;
    for (int i = 0; i < 40; ++i) {
        const std::string piece = Lines(kBlock / 3 + 17, static_cast<char>('a' + i % 26));
        ASSERT_TRUE(store.Append(piece));
        all += piece;
    }
    EXPECT_EQ(store.Text(), all);
    EXPECT_EQ(store.BlocksInMemory(), 1u) << "only the block being filled";
    EXPECT_EQ(store.BlocksOnDisk(), all.size() / kBlock);
    EXPECT_EQ(store.LineCount(), static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) + 1);
    const std::string across = all.substr(3 * kBlock - 5, 10);
    EXPECT_EQ(store.Find(across, 0), 3 * kBlock - 5) << "a search across a block on disk and the next";
#if !defined(_WIN32)
    // (Windows keeps the name until the file closes; nobody else may open it meanwhile.)
    EXPECT_EQ(Entries(cache), 0u) << "the file has no name anyone could open";
    struct stat st {};
    ASSERT_EQ(stat(cache.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif

    store.Clear();
    ASSERT_TRUE(store.Append("after\r\n"));
    EXPECT_EQ(store.Text(), "after\r\n");
    const std::string more = Lines(2 * kBlock, 'z');
    ASSERT_TRUE(store.Append(more));
    EXPECT_EQ(store.Text(), "after\r\n" + more) << "the file is used again from its start";
    EXPECT_TRUE(store.TakeNotices().empty());
}

TEST(PaneStoreOnDisk, AFolderThatCannotHoldTheFileIsACodeAndEverythingStaysInMemory)
{
    Folder folder;
    std::ofstream(folder.path + "/file") << "x";
    PaneStore store(kBlock);
    EXPECT_NE(store.KeepOnDisk(folder.path + "/file/below"), 0u);
    EXPECT_FALSE(store.KeptOnDisk());
    const std::string text = Lines(3 * kBlock + 10, 'm');
    ASSERT_TRUE(store.Append(text));
    EXPECT_EQ(store.Text(), text);
    EXPECT_EQ(store.BlocksInMemory(), 4u);
}

// The disk fills: blocks stay in memory, said once; room comes back: they go to disk, said once; not a
// byte is lost or moved meanwhile.
#if !defined(_WIN32)
TEST(PaneStoreOnDisk, ADiskThatFillsKeepsBlocksInMemoryUntilThereIsRoomAgain)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    Folder folder;
    SmallDisk disk(folder.path + "/disk", 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string filler = folder.path + "/disk/filler";
    std::ofstream(filler) << std::string(1024 * 1024 - 3 * kBlock, 'f');

    PaneStore store(kBlock);
    ASSERT_EQ(store.KeepOnDisk(folder.path + "/disk"), 0u);
    std::string all;
    auto append = [&](char mark) {
        const std::string piece = Lines(kBlock, mark);
        ASSERT_TRUE(store.Append(piece));
        all += piece;
    };
    for (char c = 'a'; c < 'a' + 8; ++c)
        append(c);
    EXPECT_EQ(store.Text(), all);
    EXPECT_LT(store.BlocksOnDisk(), 4u);
    EXPECT_GT(store.BlocksInMemory(), 4u) << "what the disk refused is kept";
    auto notices = store.TakeNotices();
    ASSERT_EQ(notices.size(), 1u) << "the refusal is said once";
    EXPECT_EQ(notices[0].kind, StoreNotice::Kind::kDiskRefused);
    EXPECT_EQ(notices[0].code, static_cast<DWORD>(ERROR_DISK_FULL));

    std::filesystem::remove(filler);
    append('x');
    EXPECT_EQ(store.Text(), all);
    EXPECT_EQ(store.BlocksInMemory(), 0u) << "every block is full, and went to disk once there was room";
    notices = store.TakeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, StoreNotice::Kind::kDiskAgain);
}
#endif
