// Supervision in real time: one whole check interval of one minute.
#include <gtest/gtest.h>

#include "host.h"
#include "host_fixture.h"
#include "supervisor.h"
#include "thread.h"
#include "wait_until.h"

TEST(SupervisionInRealTime, AnEndedProcessIsRestartedAtTheNextCheckAndTheThreadStopsOnRequest)
{
    HostFixture host("[Settings]\nProcCount=2\nCheckProcess=1\n"
                     "[Process0]\nCommandLine=true\nPauseStart=0\nRestart=Y\n"
                     "[Process1]\nCommandLine=sleep 1000\nPauseStart=0\nRestart=Y\n");
    ASSERT_TRUE(LaunchProcess(0));
    ASSERT_TRUE(LaunchProcess(1));
    HANDLE first = TheHost().table.Slot(0).hProcess;
    {
        Thread checker;
        ASSERT_EQ(checker.Start(&ProcessCheckThread, nullptr), 0u);
        EXPECT_FALSE(WaitUntil([&] { return !host.Log().empty(); }, std::chrono::seconds(50)))
            << "no check before the interval has passed";
        EXPECT_TRUE(WaitUntil([&] { return !host.Log().empty(); }, std::chrono::seconds(60)));
        StopProcessCheckThread();
    }  // joins: the wait for the next interval ends at the stop request
    EXPECT_EQ(host.Log().substr(19), " - Restarted process 0\r\n");
    EXPECT_NE(TheHost().table.Slot(0).hProcess, first);
}
