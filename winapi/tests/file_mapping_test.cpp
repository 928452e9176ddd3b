// A file's start mapped for reading: its bytes in place, which file it is, and (on Linux) a file cut
// shorter under the mapping.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "winapi/files/followed_file.h"

namespace {
struct TempFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "orvnt-mapping-test.log";
    explicit TempFile(const std::string& content) { std::ofstream(path, std::ios::binary) << content; }
    ~TempFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        std::filesystem::remove(path.string() + ".link", ignored);
    }
};

std::string Digits(std::size_t size)
{
    std::string text(size, '0');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('0' + i % 10);
    return text;
}
}  // namespace

TEST(FileMapping, MapsTheFileStartAsItIsAndKnowsTheFileByAnyName)
{
    const std::string content = Digits(100000);
    TempFile file(content);
    FollowedFile opened;
    ASSERT_EQ(opened.Open(file.path.string()), 0u);
    std::uint64_t size = 0;
    ASSERT_EQ(opened.Size(size), 0u);
    EXPECT_EQ(size, content.size());

    FileMapping mapping;
    ASSERT_EQ(opened.MapStart(65536, mapping), 0u);
    ASSERT_EQ(mapping.Size(), 65536u);
    EXPECT_EQ(std::string(mapping.Data(), mapping.Size()), content.substr(0, 65536));
    EXPECT_TRUE(mapping.IsFileAt(file.path.string()));
    std::filesystem::create_hard_link(file.path, file.path.string() + ".link");
    EXPECT_TRUE(mapping.IsFileAt(file.path.string() + ".link"));
    EXPECT_FALSE(mapping.IsFileAt(std::filesystem::temp_directory_path().string()));
    EXPECT_FALSE(mapping.IsFileAt(file.path.string() + ".missing"));

    std::string read(10, '\0');
    std::size_t got = 0;
    ASSERT_EQ(opened.Read(read.data(), read.size(), got), 0u);
    EXPECT_EQ(read, content.substr(0, 10)) << "mapping leaves where reading goes on";

    FileMapping moved = std::move(mapping);
    EXPECT_EQ(mapping.Data(), nullptr);
    EXPECT_EQ(moved.Data()[65535], content[65535]);
    ASSERT_EQ(opened.MapStart(0, moved), 0u);
    EXPECT_EQ(moved.Size(), 0u);
}

#if !defined(_WIN32)
TEST(FileMapping, WhatAWriterCutsAwayReadsAsZerosAndOtherBusErrorsEndTheProgramAsBefore)
{
    const std::string content = Digits(1 << 20);
    TempFile file(content);
    FollowedFile opened;
    ASSERT_EQ(opened.Open(file.path.string()), 0u);
    FileMapping mapping;
    ASSERT_EQ(opened.MapStart(content.size(), mapping), 0u);
    std::filesystem::resize_file(file.path, 10000);
    EXPECT_EQ(std::string(mapping.Data(), 100), content.substr(0, 100));
    EXPECT_EQ(std::string(mapping.Data() + 500000, 4), std::string(4, '\0')) << "past the cut";
    EXPECT_EQ(mapping.Data()[content.size() - 1], '\0');
    EXPECT_EQ(mapping.Data()[9999], content[9999]) << "before the cut, the page cut into";
    std::filesystem::resize_file(file.path, content.size());
    EXPECT_EQ(mapping.Data()[500000], '\0') << "zeros stay zeros";

    // Ended as without the guard: by the signal, or by whatever handler the program had (a sanitizer's).
    EXPECT_DEATH(std::raise(SIGBUS), "");
}
#endif
