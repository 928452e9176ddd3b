// What supervised processes write, kept in files by the real program as a service. The same cases run
// on Linux and on Windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/log_watch.h"
#include "support/service_fixture.h"
#include "support/wait_until.h"

namespace {
constexpr const char* kTalk = "out 1\nerr 1\nout 2\nerr 2\n";

std::string Ini(const std::string& processKeys, const std::string& command = "$TALKER(0)")
{
    return "[Settings]\nServiceName=Capture\nProcCount=1\nCheckProcess=0\n[Process0]\nCommandLine=" + command +
           "\nWorkingDir=$ROOT\nPauseStart=0\nPauseEnd=500\n" + processKeys;
}

std::string Repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

struct Expected {
    const char* file;
    std::string content;
};

bool HoldsAll(const ServiceFixture& svc, const std::vector<Expected>& files, int times)
{
    for (const Expected& e : files)
        if (!FileExists(svc / e.file) || ReadFile(svc / e.file) != Repeated(e.content, times))
            return false;
    return true;
}
}  // namespace

TEST(OutputCapture, BothStreamsShareAFileInTheOrderWrittenOrEachHasItsOwnAndABounceAppends)
{
    struct Case {
        const char* keys;
        std::vector<Expected> files;
    } cases[] = {
        {"OutputFile=out.log\n", {{"out.log", kTalk}}},
        {"OutputFile=out.log\nErrorFile=out.log\n", {{"out.log", kTalk}}},
        {"OutputFile=out.log\nErrorFile=err.log\n", {{"out.log", "out 1\nout 2\n"}, {"err.log", "err 1\nerr 2\n"}}},
        {"OutputFile=-\nErrorFile=err.log\n", {{"err.log", "err 1\nerr 2\n"}}},
        {"OutputFile=out.log\nErrorFile=-\n", {{"out.log", "out 1\nout 2\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ServiceFixture svc(Ini(c.keys));
        LogWatch log(svc);
        svc.Run({"-i"});
        svc.Run({"-r", "Capture"});
        EXPECT_TRUE(WaitUntil([&] { return HoldsAll(svc, c.files, 1); })) << ReadFile(svc / c.files[0].file);
        svc.Run({"-b", "0"});
        EXPECT_TRUE(WaitUntil([&] { return HoldsAll(svc, c.files, 2); })) << ReadFile(svc / c.files[0].file);
        svc.Run({"-k", "Capture"});
        EXPECT_TRUE(svc.NothingLeftRunning());
        for (const Expected& e : c.files)
            EXPECT_EQ(std::remove((svc / e.file).c_str()), 0) << "nothing holds " << e.file << " after the stop";
        EXPECT_EQ(log.Count("Output of process"), 0u);
        svc.Run({"-u"});
    }
}

TEST(OutputCapture, APromptRestartWritesOnIntoTheSameFile)
{
    ServiceFixture svc(Ini("OutputFile=out.log\nRestart=Yes\nRestartDelay=100\n", "$QUICKTALKER(0)"));
    WriteFile(svc / "out.log", "before\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Capture"});
    std::string content;
    EXPECT_TRUE(WaitUntil([&] {
        content = ReadFile(svc / "out.log");
        return content.size() >= 7 + 3 * std::string(kTalk).size();
    })) << content;
    svc.Run({"-k", "Capture"});
    content = ReadFile(svc / "out.log");
    ASSERT_EQ(content.rfind("before\n", 0), 0u) << "appended, never truncated";
    content.erase(0, 7);
    EXPECT_EQ(content, Repeated(kTalk, static_cast<int>(content.size() / std::string(kTalk).size())))
        << "every run's output whole and in order";
    svc.Run({"-u"});
}

TEST(OutputCapture, RotationKeepsTheNewestFilesAndNeverSplitsALine)
{
    ServiceFixture svc(Ini("OutputFile=out.log\nOutputMaxBytes=1000\nOutputKeep=3\n", "$LINES(0)"));
    svc.Run({"-i"});
    svc.Run({"-r", "Capture"});
    EXPECT_TRUE(WaitUntil([&] {
        const std::string last = FileExists(svc / "out.log") ? ReadFile(svc / "out.log") : "";
        return last.size() >= 10 && last.compare(last.size() - 10, 10, "line 1999\n") == 0;
    }));
    svc.Run({"-k", "Capture"});
    EXPECT_FALSE(FileExists(svc / "out.log.4"));
    std::string kept;
    for (const char* name : {"out.log.3", "out.log.2", "out.log.1", "out.log"}) {
        ASSERT_TRUE(FileExists(svc / name)) << name;
        const std::string part = ReadFile(svc / name);
        EXPECT_LE(part.size(), 1000u) << name;
        if (std::string(name) != "out.log") {
            EXPECT_GT(part.size(), 1000u - 11) << name << ": filled up to the line that did not fit";
        }
        EXPECT_EQ(part.rfind("line ", 0), 0u) << name;
        EXPECT_EQ(part.back(), '\n') << name;
        kept += part;
    }
    const std::vector<std::string> lines = SplitLines(kept);
    ASSERT_FALSE(lines.empty());
    const int first = std::stoi(lines[0].substr(5));
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], "line " + std::to_string(first + static_cast<int>(i))) << "no line lost or cut";
    EXPECT_EQ(first + lines.size(), 2000u);
    svc.Run({"-u"});
}

TEST(OutputCapture, AFileThatCannotBeOpenedIsLoggedOnceTheProcessRunsAndWritingResumesWhenItCan)
{
    ServiceFixture svc(Ini("OutputFile=later/out.log\n"));
    LogWatch log(svc);
    svc.Run({"-i"});
    svc.Run({"-r", "Capture"});
    ASSERT_TRUE(svc.WaitForStarts(1)) << "the process starts all the same";
    ASSERT_TRUE(log.WaitFor("Output of process 0 lost"));
    EXPECT_EQ(log.Count("Output of process 0 lost"), 1u);
    EXPECT_EQ(log.Count("later"), 1u) << "the entry names the file";

    ASSERT_TRUE(std::filesystem::create_directory(svc / "later"));
    svc.Run({"-b", "0"});
    EXPECT_TRUE(WaitUntil([&] { return FileExists(svc / "later/out.log") && ReadFile(svc / "later/out.log") == kTalk; }))
        << "the file holds '" << ReadFile(svc / "later/out.log") << "'; starts of 0: " << svc.Starts(0).size()
        << "\n" << ReadFile(svc / "ORVNTService.log");
    svc.Run({"-k", "Capture"});
    EXPECT_EQ(log.Count("Output of process 0 lost"), 1u) << "no second entry for the same episode";
    EXPECT_EQ(log.Count("Output of process 0 is written to"), 1u);
    svc.Run({"-u"});
}
