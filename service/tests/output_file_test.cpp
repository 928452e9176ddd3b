// The output file's rotation on real files: where it cuts, what it keeps, and the keys that set it.
#include <gtest/gtest.h>
#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "output/output_file.h"
#include "output/output_settings.h"
#include "winapi/errors/errors.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {
// The files after the writes, newest first: out.log, out.log.1, ... up to the first that is missing.
std::vector<std::string> FilesAfter(std::int64_t limit, std::int32_t keep, const std::string& before,
                                    const std::vector<std::string>& writes)
{
    TempDir dir;
    const std::string path = dir / "out.log";
    if (!before.empty())
        WriteFile(path, before);
    std::vector<std::string> files;
    {
        OutputFile file(path, limit, keep);
        EXPECT_EQ(file.Ready(), ERROR_SUCCESS);
        for (const std::string& w : writes)
            EXPECT_EQ(file.Write(w.data(), w.size()), ERROR_SUCCESS);
        EXPECT_EQ(file.RotationFailure(), ERROR_SUCCESS);
    }
    for (int i = 0; FileExists(i == 0 ? path : path + "." + std::to_string(i)); ++i)
        files.push_back(ReadFile(i == 0 ? path : path + "." + std::to_string(i)));
    return files;
}
}  // namespace

TEST(OutputFile, RotatesBeforeALineThatWouldPassTheLimitAndKeepsLinesWhole)
{
    const std::string x(70000, 'x');
    struct Case {
        const char* what;
        std::int64_t limit;
        std::int32_t keep;
        std::string before;
        std::vector<std::string> writes;
        std::vector<std::string> files;  // newest first
    } cases[] = {
        {"never rotated", 0, 5, "", {"a\n", "b\n", "c\n"}, {"a\nb\nc\n"}},
        {"the lines that fit stay, the next starts a file", 12, 5, "", {"12345\n12345\n12345\n"},
         {"12345\n", "12345\n12345\n"}},
        {"a line in two writes", 8, 5, "", {"abc", "de\n", "fghij\n"}, {"fghij\n", "abcde\n"}},
        {"a line begun within the limit ends in its file", 8, 5, "", {"abcdef", "ghij\n", "x\n"},
         {"x\n", "abcdefghij\n"}},
        {"a line longer than the limit gets a file of its own", 4, 5, "", {"k\n", "0123456789\n", "z\n"},
         {"z\n", "0123456789\n", "k\n"}},
        {"the file's size and last byte count", 6, 5, "old", {"er\n", "new\n"}, {"new\n", "older\n"}},
        {"a file found ending mid-line goes on to that line's end", 5, 5, "old", {"er\nx\n"}, {"x\n", "older\n"}},
        {"only the newest are kept", 2, 2, "", {"a\n", "b\n", "c\n", "d\n"}, {"d\n", "c\n", "b\n"}},
        {"none kept", 2, 0, "", {"a\n", "b\n", "c\n"}, {"c\n"}},
        {"one write rotates only as often as its renames allow", 1, 999, "", {"a\nb\nc\n", "d\n"},
         {"d\n", "b\nc\n", "a\n"}},
        {"output without line ends is cut past the allowance", 1, 5, "", {x},
         {std::string(70000 - 1 - kLongLineAllowance, 'x'), std::string(1 + kLongLineAllowance, 'x')}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilesAfter(c.limit, c.keep, c.before, c.writes), c.files) << c.what;
}

#if !defined(_WIN32)
TEST(OutputFile, BytesMovedStraightFromAPipeCountLikeWrittenOnes)
{
    TempDir dir;
    const std::string path = dir / "out.log";
    OutputFile file(path, 0, 5);
    ASSERT_EQ(file.Ready(), ERROR_SUCCESS);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    struct Step {
        const char* bytes;
        bool endsMidLine;
    } steps[] = {{"abc", true}, {"\n", false}, {"de\nf", true}};
    std::string all;
    for (const Step& s : steps) {
        const size_t n = std::string(s.bytes).size();
        ASSERT_EQ(write(fds[1], s.bytes, n), static_cast<ssize_t>(n));
        ASSERT_GT(file.DirectRoom(), n);
        AppendFile::SpliceLoss loss;
        EXPECT_EQ(file.SpliceFrom(fds[0], file.DirectRoom(), loss), static_cast<long>(n));
        EXPECT_EQ(loss.bytes, 0u);
        EXPECT_EQ(file.EndsMidLine(), s.endsMidLine) << s.bytes;
        all += s.bytes;
    }
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(ReadFile(path), all);
}
#endif

TEST(OutputFile, TheKeysGiveTheFilesTheSizeAndTheCount)
{
#if defined(_WIN32)
    const std::string dir = "C:\\Engine", joined = "C:\\Engine\\out.log";
#else
    const std::string dir = "/srv/engine", joined = "/srv/engine/out.log";
#endif
    struct Case {
        const char *output, *error, *maxBytes, *keep;
        std::string folder;
        OutputSettings expected;
    } cases[] = {
        {"", "", "", "", dir, {"", "", 0, 5}},
        {"-", "", "", "", dir, {"", "", 0, 5}},
        {"out.log", "", "1000", "2", dir, {joined, joined, 1000, 2}},
        {"out.log", "-", "", "", dir, {joined, "", 0, 5}},
        {"-", "/var/log/err.log", "", "", dir, {"", "/var/log/err.log", 0, 5}},
        {"C:\\Logs\\out.log", "", "", "", dir, {"C:\\Logs\\out.log", "C:\\Logs\\out.log", 0, 5}},
        {"out.log", "", "", "", "", {"out.log", "out.log", 0, 5}},
        {"out.log", "", "-5", "many", dir, {joined, joined, 0, 5}},
        {"out.log", "", "5000000000", "100000", dir, {joined, joined, 5000000000, kMostOutputKeep}},
    };
    for (const Case& c : cases) {
        const OutputSettings s = MakeOutputSettings(c.output, c.error, c.maxBytes, c.keep, c.folder);
        EXPECT_EQ(s.outputFile, c.expected.outputFile) << c.output;
        EXPECT_EQ(s.errorFile, c.expected.errorFile) << c.output << " " << c.error;
        EXPECT_EQ(s.maxBytes, c.expected.maxBytes) << c.maxBytes;
        EXPECT_EQ(s.keep, c.expected.keep) << c.keep;
    }
}

namespace {
enum class Link { Symbolic, Hard };

// False when this system would not make the link (Windows without the right for symbolic links; Wine,
// whose symbolic link is no reparse point).
bool MakeLink(Link kind, const std::string& target, const std::string& name)
{
#if defined(_WIN32)
    if (kind == Link::Hard)
        return CreateHardLinkA(name.c_str(), target.c_str(), nullptr) != 0;
    const DWORD attributes = CreateSymbolicLinkA(name.c_str(), target.c_str(), 0) ? GetFileAttributesA(name.c_str())
                                                                                 : INVALID_FILE_ATTRIBUTES;
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    return (kind == Link::Hard ? link(target.c_str(), name.c_str()) : symlink(target.c_str(), name.c_str())) == 0;
#endif
}
}  // namespace

TEST(OutputFile, ALinkOrASecondNameAtTheFilesNameIsRefusedAndTheOtherFileKept)
{
    for (Link kind : {Link::Symbolic, Link::Hard}) {
        TempDir dir;
        const std::string target = dir / "other", name = dir / "out.log";
        WriteFile(target, "other\n");
        if (!MakeLink(kind, target, name))
            continue;
        OutputFile file(name, 0, 5);
        EXPECT_EQ(file.Ready(), ERROR_ACCESS_DENIED) << (kind == Link::Hard ? "a second name" : "a symbolic link");
        EXPECT_EQ(file.Write("x\n", 2), ERROR_ACCESS_DENIED);
        EXPECT_EQ(ReadFile(target), "other\n");
    }
}

TEST(OutputFile, ARotationThatFailsLeavesTheFileGrowingAndTheNextWriteTriesAgain)
{
    TempDir dir;
    const std::string path = dir / "out.log", blocker = path + ".1";
    // A folder with something in it, at the name the file would be rotated to.
    ASSERT_TRUE(std::filesystem::create_directory(blocker));
    WriteFile(blocker + "/kept", "");
    OutputFile file(path, 4, 1);
    ASSERT_EQ(file.Ready(), ERROR_SUCCESS);
    EXPECT_EQ(file.Write("ab\n", 3), ERROR_SUCCESS);
    EXPECT_EQ(file.Write("cd\nef\n", 6), ERROR_SUCCESS) << "nothing is dropped";
    EXPECT_NE(file.RotationFailure(), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(path), "ab\ncd\nef\n");

    std::filesystem::remove_all(blocker);
    EXPECT_EQ(file.Write("gh\n", 3), ERROR_SUCCESS);
    EXPECT_EQ(file.RotationFailure(), ERROR_SUCCESS);
    EXPECT_EQ(ReadFile(blocker), "ab\ncd\nef\n");
    EXPECT_EQ(ReadFile(path), "gh\n");
}
