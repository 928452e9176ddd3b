// Prompt restart's back-off, timed by the stand-in itself (a shell script: Linux only).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "support/files.h"
#include "support/service_fixture.h"
#include "support/status_output.h"
#include "support/wait_until.h"

namespace {
// The times (ns since the epoch) at which slot 0's quick stand-in was started.
std::vector<long long> StartTimes(const ServiceFixture& svc)
{
    std::vector<long long> times;
    std::istringstream in(ReadFile(svc / "times"));
    for (long long t; in >> t;)
        times.push_back(t);
    return times;
}

// Ends at once with status 1, noting its start; with the file "long" present it runs 11 s first.
const char* kQuickStandIn =
    "CommandLine=sh -c \"echo start 0 $$ >> $ROOT/events; date +%s%N >> $ROOT/times; "
    "if [ -e $ROOT/long ]; then rm $ROOT/long; sleep 11; fi; exit 1\"\n";
}  // namespace

TEST(PromptRestart, BacksOffOnQuickEndsAndGoesBackAfterALongRun)
{
    ServiceFixture svc(std::string("[Settings]\nServiceName=Prompt\nProcCount=1\nCheckProcess=0\n"
                                   "[Process0]\nPauseStart=0\nRestart=Yes\nRestartDelay=1000\n") +
                       kQuickStandIn);
    svc.Run({"-i"});
    svc.Run({"-r", "Prompt"});
    // Every pending delay the status shows, in order, each once.
    std::vector<std::string> delays;
    auto watchUntil = [&](auto done) {
        return WaitUntil(
            [&] {
                Status s = RunStatus(svc);
                if (s.slots.size() == 1 && s.slots[0].delay != "-" && (delays.empty() || delays.back() != s.slots[0].delay))
                    delays.push_back(s.slots[0].delay);
                return done();
            },
            std::chrono::seconds(60));
    };
    ASSERT_TRUE(watchUntil([&] { return delays.size() == 3; })) << ::testing::PrintToString(delays);
    EXPECT_EQ(delays, (std::vector<std::string>{"1000", "2000", "4000"}));
    WriteFile(svc / "long", "");  // the next start runs past 10 s
    ASSERT_TRUE(watchUntil([&] { return delays.size() == 4; })) << ::testing::PrintToString(delays);
    EXPECT_EQ(delays.back(), "1000") << "a run of 10 s or more goes back to RestartDelay";

    std::vector<long long> t = StartTimes(svc);
    ASSERT_GE(t.size(), 4u);
    EXPECT_GE(t[1] - t[0], 1000000000LL);
    EXPECT_GE(t[2] - t[1], 2000000000LL);
    EXPECT_GE(t[3] - t[2], 4000000000LL);
    const std::vector<std::string> m = svc.NewMessages();
    EXPECT_EQ(std::count(m.begin(), m.end(), "Restarted process 0"), static_cast<long>(t.size() - 1));
    svc.Run({"-k", "Prompt"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}
