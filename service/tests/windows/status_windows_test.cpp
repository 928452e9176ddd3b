// The status command on Windows, where the service publishes its slots beside its program: what a
// previous run left there is never shown as this run's, and a terminated process shows its real end.
#include <windows.h>

#include <gtest/gtest.h>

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
    // The stop ends slot 1 first; slot 0's long PauseEnd keeps the stop pending meanwhile.
    ServiceFixture svc("[Settings]\nServiceName=Status\nProcCount=2\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\nPauseEnd=8000\n"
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
