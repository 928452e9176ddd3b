// The real program as a service: the status command (-s) and prompt restart (RestartDelay).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "support/files.h"
#include "support/service_fixture.h"
#include "support/wait_until.h"

namespace {
struct SlotLine {
    int slot = -1;
    std::string state, pid, date, time, restarts, delay, command;
};

struct Status {
    int exitCode = -1;
    std::string first;  // "name state"
    std::vector<SlotLine> slots;
    std::string out, err;
};

// Runs -s with the arguments and splits what it prints; a slot line without all its fields, or without
// its line end, fails the test.
Status RunStatus(const ServiceFixture& svc, std::vector<std::string> args = {"-s"}, int uid = -1)
{
    ProgramOutput output;
    Status s;
    s.exitCode = svc.RunCapturing(args, output, uid);
    s.out = output.out;
    s.err = output.err;
    std::istringstream in(output.out);
    std::getline(in, s.first);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        SlotLine l;
        fields >> l.slot >> l.state >> l.pid >> l.date >> l.time >> l.restarts >> l.delay;
        std::getline(fields >> std::ws, l.command);
        EXPECT_FALSE(l.command.empty()) << "a torn or short line: " << line;
        s.slots.push_back(l);
    }
    EXPECT_TRUE(output.out.empty() || output.out.back() == '\n') << output.out;
    return s;
}

bool IsLogTime(const SlotLine& l)
{
    static const std::regex date(R"(\d\d/\d\d/\d{4})"), time(R"(\d\d:\d\d:\d\d)");
    return std::regex_match(l.date, date) && std::regex_match(l.time, time);
}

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

TEST(StatusCommand, ShowsRunningEndedAndNeverStartedSlotsWithoutALogEntry)
{
    // Slot 1 ends at once; its PauseStart keeps slot 2 waiting.
    ServiceFixture svc("[Settings]\nServiceName=Status\nProcCount=3\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\nPauseEnd=500\n"
                       "[Process1]\nCommandLine=sh -c \"exit 3\"\nPauseStart=60000\n"
                       "[Process2]\nCommandLine=sleep 600\n");
    Status s = RunStatus(svc);
    EXPECT_EQ(s.exitCode, 3);
    EXPECT_EQ(s.out, "Status not-installed\n");
    svc.Run({"-i"});
    s = RunStatus(svc);
    EXPECT_EQ(s.exitCode, 3);
    EXPECT_EQ(s.out, "Status stopped\n");

    svc.Run({"-r", "Status"});
    ASSERT_TRUE(WaitUntil([&] {
        s = RunStatus(svc);
        return s.slots.size() == 3 && s.slots[1].state == "ended:3";
    })) << s.out;
    svc.NewMessages();
    EXPECT_EQ(s.exitCode, 0);
    EXPECT_EQ(s.first, "Status running");
    ASSERT_EQ(svc.Starts(0).size(), 1u);
    EXPECT_EQ(s.slots[0].state, "running");
    EXPECT_EQ(s.slots[0].pid, std::to_string(svc.Starts(0)[0]));
    EXPECT_TRUE(IsLogTime(s.slots[0])) << s.out;
    EXPECT_EQ(s.slots[0].restarts, "0");
    EXPECT_EQ(s.slots[0].delay, "-");
    EXPECT_EQ(s.slots[0].command.rfind("sh -c \"echo start 0 ", 0), 0u) << s.slots[0].command;
    EXPECT_TRUE(IsLogTime(s.slots[1]));
    EXPECT_EQ(s.slots[1].command, "sh -c \"exit 3\"");
    EXPECT_EQ(s.out.substr(s.out.find("\n2 ")), "\n2 never-started - - - 0 - sleep 600\n");

    // Any case, the '/' form and the service's name given: the same answer. More arguments take the
    // service's start path, which from a console ends at once, silently.
    for (std::vector<std::string> args : {std::vector<std::string>{"-S"}, {"/s"}, {"-s", "STATUS"}}) {
        Status again = RunStatus(svc, args);
        EXPECT_EQ(again.exitCode, 0);
        EXPECT_EQ(again.out.substr(again.out.find('\n')), s.out.substr(s.out.find('\n')));
    }
    Status startPath = RunStatus(svc, {"-s", "Status", "more"});
    EXPECT_EQ(startPath.exitCode, 0);
    EXPECT_EQ(startPath.out, "");
    EXPECT_TRUE(svc.NewMessages().empty()) << "the status command writes no log entry";

    if (geteuid() == 0) {
        Status other = RunStatus(svc, {"-s"}, 65534);
        EXPECT_EQ(other.exitCode, 1) << "neither root nor the service's account";
        EXPECT_EQ(other.out, "");
        EXPECT_NE(other.err.find("Status: "), std::string::npos) << other.err;
    }

    svc.Run({"-k", "Status"});
    s = RunStatus(svc);
    EXPECT_EQ(s.exitCode, 3);
    EXPECT_EQ(s.out, "Status stopped\n");
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(StatusCommand, NeverShowsATornLineDuringABounceOfAll)
{
    std::string ini = "[Settings]\nServiceName=Torn\nProcCount=6\nCheckProcess=0\n";
    for (int n = 0; n < 6; ++n)
        ini += "[Process" + std::to_string(n) + "]\nCommandLine=$STANDIN(" + std::to_string(n) +
               ")\nPauseStart=0\nPauseEnd=100\n";
    ServiceFixture svc(ini);
    svc.Run({"-i"});
    svc.Run({"-r", "Torn"});
    ASSERT_TRUE(svc.WaitForStarts(6));
    std::atomic<bool> bounced{false};
    std::thread bounce([&] {
        svc.Run({"-b", "127"});
        bounced = true;
    });
    int answers = 0;
    while (!bounced || answers == 0) {
        Status s = RunStatus(svc);
        ++answers;
        ASSERT_EQ(s.exitCode, 0) << s.out << s.err;
        ASSERT_EQ(s.slots.size(), 6u) << s.out;
        for (int n = 0; n < 6; ++n) {
            EXPECT_EQ(s.slots[n].slot, n) << s.out;
            EXPECT_TRUE(s.slots[n].state == "running" || s.slots[n].state.rfind("ended:", 0) == 0) << s.out;
        }
    }
    bounce.join();
    EXPECT_GE(svc.Starts(5).size(), 2u);
    Status after = RunStatus(svc);
    for (const SlotLine& l : after.slots)
        EXPECT_EQ(l.restarts, "1") << after.out;
    svc.Run({"-k", "Torn"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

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

TEST(PromptRestart, ABounceAndAStopCancelThePendingRestart)
{
    ServiceFixture svc(std::string("[Settings]\nServiceName=Cancel\nProcCount=1\nCheckProcess=0\n"
                                   "[Process0]\nPauseStart=0\nRestart=Yes\nRestartDelay=60000\n") +
                       kQuickStandIn);
    svc.Run({"-i"});
    svc.Run({"-r", "Cancel"});
    Status s;
    auto pendingWith = [&](const char* delay) {
        return WaitUntil([&] {
            s = RunStatus(svc);
            return s.slots.size() == 1 && s.slots[0].delay == delay;
        });
    };
    ASSERT_TRUE(pendingWith("60000")) << s.out;
    svc.Run({"-b", "0"});
    EXPECT_TRUE(WaitUntil([&] { return svc.Starts(0).size() == 2; })) << "the bounce started it at once";
    // The bounce's process ends at once too: a fresh back-off, not the doubled delay.
    ASSERT_TRUE(pendingWith("60000")) << s.out;
    EXPECT_EQ(s.slots[0].restarts, "1");
    svc.Run({"-k", "Cancel"});
    EXPECT_TRUE(svc.NothingLeftRunning());
    EXPECT_EQ(svc.Starts(0).size(), 2u);
}
