// The status command on Windows, where the service publishes its slots beside its program: what a
// previous run left there is never shown as this run's, and a terminated process shows its real end.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "support/files.h"
#include "support/service_fixture.h"
#include "support/status_output.h"
#include "support/wait_until.h"

TEST(StatusCommand, WhatAnEarlierRunPublishedIsNotShownAsThisRuns)
{
    ServiceFixture svc("[Settings]\nServiceName=Status\nProcCount=1\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Status"});
    ASSERT_TRUE(svc.WaitForStarts(1));
    const std::string published = svc / "ORVNTService.processes";
    ASSERT_TRUE(WaitUntil([&] { return RunStatus(svc).slots.size() == 1; }));
    const std::string firstRun = ReadFile(published);
    svc.Run({"-k", "Status"});

    svc.Run({"-r", "Status"});
    ASSERT_TRUE(svc.WaitForStarts(2));
    ASSERT_TRUE(WaitUntil([&] { return RunStatus(svc).slots.size() == 1 && ReadFile(published) != firstRun; }));
    // As if this run had not published yet: the file is the first run's.
    WriteFile(published, firstRun);
    Status s = RunStatus(svc);
    EXPECT_EQ(s.exitCode, 0) << s.err;
    EXPECT_EQ(s.out, "Status running\n") << "the first run's processes are not this run's";
    svc.Run({"-k", "Status"});
}

TEST(StatusCommand, ATerminatedProcessShowsTheCodeItWasTerminatedWith)
{
    // The stop ends slot 1 first; slot 0's program, slow to end, and its long PauseEnd keep the stop
    // pending meanwhile.
    ServiceFixture svc("[Settings]\nServiceName=Status\nProcCount=2\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$SLOW(0)\nPauseStart=0\nPauseEnd=8000\n"
                       "[Process1]\nCommandLine=$DEAF(1)\nPauseStart=0\nPauseEnd=50\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Status"});
    ASSERT_TRUE(svc.WaitForStarts(2));
    std::thread kill([&] { svc.Run({"-k", "Status"}); });
    Status s;
    EXPECT_TRUE(WaitUntil([&] {
        s = RunStatus(svc);
        return s.slots.size() == 2 && s.slots[1].state.rfind("ended", 0) == 0;
    }));
    EXPECT_EQ(s.first, "Status stop-pending");
    if (s.slots.size() == 2)
        EXPECT_EQ(s.slots[1].state, "ended:0") << s.out;
    kill.join();
}

// A program in a folder deep enough that its status file's path, with the temporary name's suffix,
// passes 260 characters (the program's own path stays below, where Windows starts programs): every slot
// is still listed.
namespace {
// A folder under the temporary one, nested until its path is `length` characters long; gone after.
struct DeepFolder {
    std::string top, path;
    explicit DeepFolder(std::size_t length)
    {
        char base[MAX_PATH + 1] = {};
        GetTempPathA(sizeof base, base);
        top = std::string(base) + "orvnt-deep-" + std::to_string(GetCurrentProcessId());
        std::error_code ignored;
        std::filesystem::remove_all(top, ignored);
        path = top;
        while (path.size() < length)
            path += "\\" + std::string(std::min<std::size_t>(40, length - path.size()), 'd');
        std::filesystem::create_directories(path, ignored);
    }
    ~DeepFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(top, ignored);
    }
};
}  // namespace

TEST(StatusCommand, AServiceInADeepFolderListsEverySlot)
{
    DeepFolder deep(215);
    ASSERT_TRUE(std::filesystem::is_directory(deep.path));
    ScopedEnv tmp("TMP", deep.path), temp("TEMP", deep.path);
    ServiceFixture svc("[Settings]\nServiceName=Deep\nProcCount=2\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\n"
                       "[Process1]\nCommandLine=$STANDIN(1)\nPauseStart=0\n");
    ASSERT_GT((svc / "ORVNTService.processes").size() + 12, 260u) << "deep enough to pass MAX_PATH";
    ASSERT_LT((svc / "ORVNTService.exe").size(), 260u);
    svc.Run({"-i"});
    svc.Run({"-r", "Deep"});
    ASSERT_TRUE(svc.WaitForStarts(2)) << ReadFile(svc / "ORVNTService.log");
    EXPECT_TRUE(WaitUntil([&] { return RunStatus(svc).slots.size() == 2; })) << RunStatus(svc).out;
    svc.Run({"-k", "Deep"});
    svc.Run({"-u"});
}
