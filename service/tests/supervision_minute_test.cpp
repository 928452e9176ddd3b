// Supervision in real time: one whole check interval of one minute.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>

#include "host.h"
#include "log.h"
#include "support/host_fixture.h"
#include "support/service_fixture.h"
#include "winapi/services/service_types.h"
#include "stop_signal.h"
#include "supervisor.h"
#include "winapi/kernel/thread.h"
#include "support/wait_until.h"

TEST(SupervisionInRealTime, AnEndedProcessIsRestartedAtTheNextCheckAndTheThreadStopsOnRequest)
{
    HostFixture host("[Settings]\nProcCount=2\nCheckProcess=1\n"
                     "[Process0]\nCommandLine=true\nPauseStart=0\nRestart=Y\n"
                     "[Process1]\nCommandLine=sleep 1000\nPauseStart=0\nRestart=Y\n");
    ASSERT_TRUE(LaunchProcess(host.state, 0));
    ASSERT_TRUE(LaunchProcess(host.state, 1));
    HANDLE first = host.state.table.Slot(0).hProcess;
    {
        Thread checker;
        ASSERT_EQ(checker.Start(&ProcessCheckThread, &host.state), 0u);
        EXPECT_FALSE(WaitUntil([&] { return !host.Log().empty(); }, std::chrono::seconds(50)))
            << "no check before the interval has passed";
        EXPECT_TRUE(WaitUntil([&] { return !host.Log().empty(); }, std::chrono::seconds(60)));
        RequestStop();
    }  // joins: the wait for the next interval ends at the stop request
    EXPECT_EQ(host.Log().substr(19), " - Restarted process 0\r\n");
    EXPECT_NE(host.state.table.Slot(0).hProcess, first);
}

TEST(SupervisionInRealTime, APausedServiceStillRestartsEndedProcesses)
{
    ServiceFixture svc("[Settings]\nServiceName=Paused\nProcCount=1\nCheckProcess=1\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\nRestart=Y\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Paused"});
    ASSERT_TRUE(svc.WaitForStarts(1));
    ASSERT_EQ(svc.Control("Paused", SERVICE_CONTROL_PAUSE), 0u);
    kill(svc.Starts(0)[0], SIGKILL);
    EXPECT_TRUE(WaitUntil([&] { return svc.Starts(0).size() == 2; }, std::chrono::seconds(150)));
    EXPECT_EQ(svc.State("Paused"), SERVICE_PAUSED);
    svc.Run({"-k", "Paused"});
    EXPECT_TRUE(svc.NothingLeftRunning());
    svc.Run({"-u"});
    std::vector<std::string> m = svc.NewMessages();
    EXPECT_NE(std::find(m.begin(), m.end(), "Restarted process 0"), m.end()) << ::testing::PrintToString(m);
}
