#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <map>
#include <thread>

#include "support/files.h"
#include "log/log.h"
#include "support/temp_dir.h"
#include "log/text_format.h"

namespace {
SYSTEMTIME At(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<unsigned short>(year);
    t.wMonth = static_cast<unsigned short>(month);
    t.wDay = static_cast<unsigned short>(day);
    t.wHour = static_cast<unsigned short>(hour);
    t.wMinute = static_cast<unsigned short>(minute);
    t.wSecond = static_cast<unsigned short>(second);
    return t;
}

// Every entry of a log written by writers "w<k>" with numbered messages must be whole and every
// message present exactly once.
void ExpectWholeEntries(const std::string& log, int writers, int perWriter)
{
    std::map<std::string, int> seen;
    size_t pos = 0;
    while (pos < log.size()) {
        size_t end = log.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "entry without its line end";
        std::string entry = log.substr(pos, end - pos);
        pos = end + 2;
        ASSERT_GT(entry.size(), 22u);
        EXPECT_EQ(entry.substr(19, 3), " - ") << entry;
        std::string message = entry.substr(22);
        EXPECT_EQ(message.find(" - "), std::string::npos) << "interleaved: " << entry;
        ++seen[message];
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(writers * perWriter));
    for (const auto& [message, count] : seen)
        EXPECT_EQ(count, 1) << message;
}

std::string LongMessage(int writer, int i)
{
    return Format("w%d entry %d %s", writer, i, std::string(300, static_cast<char>('a' + writer)).c_str());
}
}  // namespace

TEST(LogEntry, FormatsMonthFirstWithZeroPaddingAndTranslatesLineFeeds)
{
    struct Case {
        SYSTEMTIME time;
        std::string message;
        std::string stored;
    } cases[] = {
        {At(2026, 12, 6, 9, 5, 3), "Restarted process 2\n", "12/06/2026 09:05:03 - Restarted process 2\r\n"},
        {At(2027, 1, 31, 23, 59, 59), "Set Network Logging\r\n", "01/31/2027 23:59:59 - Set Network Logging\r\n"},
        {At(2027, 1, 31, 23, 59, 59), "a\r\nb\n\n", "01/31/2027 23:59:59 - a\r\nb\r\n\r\n"},
        {At(2027, 1, 31, 23, 59, 59), "lone\r", "01/31/2027 23:59:59 - lone\r"},
        {At(999, 7, 4, 0, 0, 0), "a\nb", "07/04/0999 00:00:00 - a\r\nb"},
        {At(2026, 2, 3, 4, 5, 6), "", "02/03/2026 04:05:06 - "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatLogEntry(c.time, c.message), c.stored);
}

TEST(SystemText, ACodeWhoseMessageHasInsertsHasItsText)
{
    EXPECT_EQ(SystemMessageText(2).find_first_of("\r\n"), std::string::npos) << "no line break inside an entry";
    // On Windows: "%1 is not a valid Win32 application.", the failure of starting a program that is none.
    EXPECT_NE(SystemMessageText(193), "No system text for this code");
}

TEST(LogWriter, AppendsEntriesAndCreatesTheFile)
{
    TempDir dir;
    std::string log = dir / "ORVNTService.log";
    WriteFile(log, "old\r\n");
    WriteLogLine(log, "first\n");
    WriteLogLine(log, "second\r\n");
    const std::string text = ReadFile(log);
    std::vector<std::string> lines = SplitLines(text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "old");
    EXPECT_EQ(lines[1].substr(19), " - first");
    EXPECT_EQ(text.substr(text.size() - 11), " - second\r\n") << "a CR LF stays a CR LF, never CR CR LF";
}

TEST(LogWriter, DropsTheEntryWhenTheFileCannotBeOpened)
{
    TempDir dir;
    std::string log = dir / "missing-folder/ORVNTService.log";
    WriteLogLine(log, "lost\n");
    EXPECT_FALSE(FileExists(log));
    WriteLogLine(dir / "x.log", "next\n");  // the lock was released
    EXPECT_TRUE(FileExists(dir / "x.log"));
}

TEST(LogWriter, ConcurrentThreadsNeverInterleave)
{
    TempDir dir;
    std::string log = dir / "t.log";
    constexpr int kWriters = 4, kEach = 200;
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            for (int i = 0; i < kEach; ++i)
                WriteLogLine(log, LongMessage(w, i) + "\n");
        });
    for (std::thread& t : threads)
        t.join();
    ExpectWholeEntries(ReadFile(log), kWriters, kEach);
}

#if !defined(_WIN32)
TEST(LogWriter, ConcurrentProcessesNeverInterleave)
{
    TempDir dir;
    std::string log = dir / "p.log";
    constexpr int kWriters = 3, kEach = 300;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < kEach; ++i)
                WriteLogLine(log, LongMessage(w, i) + "\n");
            _exit(0);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ExpectWholeEntries(ReadFile(log), kWriters, kEach);
}
#endif
