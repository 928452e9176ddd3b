// Supervision over whole CheckProcess minutes, on clocks that a test moves or speeds up: no test
// waits a real minute.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>

#include "service_run/host.h"
#include "log/log.h"
#include "supervision/supervision_clock.h"
#include "support/files.h"
#include "support/host_fixture.h"
#include "support/service_fixture.h"
#include "support/wait_until.h"
#include "winapi/services/service_types.h"

TEST(SupervisionOverMinutes, AnEndedProcessIsRestartedAtTheNextCheckAndTheLoopStopsOnRequest)
{
    ManualClock clock;
    HostFixture host("[Settings]\nProcCount=2\nCheckProcess=1\n"
                     "[Process0]\nCommandLine=true\nPauseStart=0\nRestart=Y\n"
                     "[Process1]\nCommandLine=sleep 1000\nPauseStart=0\nRestart=Y\n",
                     &clock);
    Supervision& supervision = host.state.supervision;
    ASSERT_TRUE(supervision.StartSlot(0));
    ASSERT_TRUE(supervision.StartSlot(1));
    ASSERT_TRUE(WaitUntil([&] { return supervision.View(0).ended; }));
    clock.Advance(59999);
    supervision.View(0);  // the loop has seen the clock move
    EXPECT_EQ(LogMessages(host.Log()).size(), 1u) << "no check before the interval has passed: " << host.Log();
    clock.Advance(1);
    EXPECT_TRUE(WaitUntil([&] { return host.Log().find("Restarted process 0") != std::string::npos; }));
    supervision.Stop();
    const std::vector<std::string> entries = LogMessages(host.Log());
    // A third may tell the end of the restarted program, which ends at once too.
    ASSERT_TRUE(entries.size() == 2 || (entries.size() == 3 && entries[2].rfind("Process 0 (pid ", 0) == 0)) << host.Log();
    EXPECT_EQ(entries[0].rfind("Process 0 (pid ", 0), 0u) << "its end, told as it came";
    EXPECT_NE(entries[0].find(") ended: exit status 0, after running 0.0 s"), std::string::npos) << entries[0];
    EXPECT_EQ(entries[1], "Restarted process 0");
    EXPECT_EQ(supervision.View(0).starts, 0) << "a stopped loop answers nothing";
}

// The real program on a clock 60 times as fast: its one-minute check comes after a second.
TEST(SupervisionOverMinutes, APausedServiceStillRestartsEndedProcesses)
{
    ServiceFixture svc("[Settings]\nServiceName=Paused\nProcCount=1\nCheckProcess=1\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\nRestart=Y\n",
                       ORVNT_SCALED_CLOCK_SERVICE_BINARY);
    svc.Run({"-i"});
    svc.Run({"-r", "Paused"});
    ASSERT_TRUE(svc.WaitForStarts(1));
    ASSERT_EQ(svc.Control("Paused", SERVICE_CONTROL_PAUSE), 0u);
    kill(svc.Starts(0)[0], SIGKILL);
    EXPECT_TRUE(WaitUntil([&] { return svc.Starts(0).size() == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(svc.State("Paused"), SERVICE_PAUSED);
    svc.Run({"-k", "Paused"});
    EXPECT_TRUE(svc.NothingLeftRunning());
    svc.Run({"-u"});
    std::vector<std::string> m = svc.NewMessages();
    EXPECT_NE(std::find(m.begin(), m.end(), "Restarted process 0"), m.end()) << ::testing::PrintToString(m);
}
