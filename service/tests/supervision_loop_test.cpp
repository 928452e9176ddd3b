// The supervision loop on a clock the test moves: ends that last only as long as the process needs,
// the grace kept for one that ignores the request, and health checks that restart a slot.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>

#include "service_run/host.h"
#include "support/files.h"
#include "support/host_fixture.h"
#include "support/processes.h"
#include "support/wait_until.h"
#include "supervision/supervision_clock.h"

namespace {
std::string Sections(int count, const std::string& keys)
{
    std::string ini = "[Settings]\nProcCount=" + std::to_string(count) + "\nCheckProcess=0\n";
    for (int n = 0; n < count; ++n)
        ini += "[Process" + std::to_string(n) + "]\n" + keys;
    return ini;
}

// A listening socket on a free loopback port, for as long as it is held.
struct Listener {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    Listener()
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && listen(fd, 16) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) == 0)
            port = ntohs(at.sin_port);
    }
    void Close()
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    ~Listener() { Close(); }
};
}  // namespace

TEST(SupervisionLoop, AStopOfProcessesThatQuitAtTheRequestWaitsForNoGrace)
{
    // An hour's grace each, on a clock that never moves by itself: the stop can only end because each
    // process ended at its request.
    ManualClock clock;
    HostFixture host(Sections(3, "CommandLine=sleep 1000\nPauseStart=0\nPauseEnd=3600000\n"), &clock);
    Supervision& supervision = host.state.supervision;
    supervision.StartAll(false);
    pid_t pids[3];
    for (int n = 0; n < 3; ++n)
        pids[n] = static_cast<pid_t>(supervision.View(n).pid);
    supervision.Stop();
    for (pid_t pid : pids)
        EXPECT_FALSE(ProcessAlive(pid));
    EXPECT_EQ(host.Log(), "");
}

TEST(SupervisionLoop, AProcessThatIgnoresTheQuitRequestKeepsItsWholeGrace)
{
    ManualClock clock;
    HostFixture host(Sections(1, "CommandLine=sh -c \"trap '' TERM; echo ready > $ROOT/ready; while :; do sleep 1; "
                                 "done\"\nPauseStart=0\nPauseEnd=60000\n"),
                     &clock);
    Supervision& supervision = host.state.supervision;
    ASSERT_TRUE(supervision.StartSlot(0));
    ASSERT_TRUE(WaitUntil([&] { return FileExists(host.sys / "ready"); })) << "the request is ignored from here on";
    const pid_t pid = static_cast<pid_t>(supervision.View(0).pid);
    std::future<void> end = std::async(std::launch::async, [&] { supervision.EndSlot(0); });
    ASSERT_TRUE(WaitUntil([&] { return supervision.View(0).phase == SlotPhase::Ending; }));
    clock.Advance(59999);
    supervision.View(0);  // the loop has seen the clock move
    EXPECT_TRUE(ProcessAlive(pid)) << "a millisecond of its grace is left";
    EXPECT_EQ(end.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    clock.Advance(1);
    end.get();
    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(pid); }));
    EXPECT_EQ(supervision.View(0).phase, SlotPhase::Ended);
}

TEST(SupervisionLoop, APortThatStopsAnsweringRestartsItsSlotAfterItsRetries)
{
    Listener port;
    ASSERT_GT(port.port, 0);
    ManualClock clock;
    HostFixture host(Sections(1, "CommandLine=sleep 1000\nPauseStart=0\nHealthCheck=tcp:" + std::to_string(port.port) +
                                     "\nHealthInterval=10\nHealthTimeout=5\nHealthRetries=2\n"),
                     &clock);
    Supervision& supervision = host.state.supervision;
    ASSERT_TRUE(supervision.StartSlot(0));
    clock.Advance(10000);
    ASSERT_TRUE(WaitUntil([&] { return supervision.View(0).shown.health == "healthy"; }));
    port.Close();  // the engine stops answering
    clock.Advance(10000);
    ASSERT_TRUE(WaitUntil([&] { return supervision.View(0).shown.health == "unhealthy:1"; }));
    EXPECT_EQ(supervision.View(0).starts, 1) << "one failure of two allowed";
    clock.Advance(10000);
    ASSERT_TRUE(WaitUntil([&] { return supervision.View(0).starts == 2; }));
    const std::vector<std::string> log = LogMessages(host.Log());
    ASSERT_EQ(log.size(), 1u) << host.Log();
    EXPECT_EQ(log[0], "Process 0 failed its health check 'tcp:" + std::to_string(port.port) +
                          "' 2 times in a row (last answer: connection failed: Connection refused); it is restarted");
    EXPECT_EQ(supervision.View(0).shown.health, "") << "the new process has not been checked yet";
}

TEST(SupervisionLoop, ACommandCheckIsHealthyOnlyByExitStatusZero)
{
    ManualClock clock;
    HostFixture host("[Settings]\nProcCount=2\nCheckProcess=0\n"
                     "[Process0]\nCommandLine=sleep 1000\nPauseStart=0\nHealthCheck=true\nHealthInterval=5\n"
                     "[Process1]\nCommandLine=sleep 1000\nPauseStart=0\nHealthCheck=sh -c \"exit 4\"\nHealthInterval=5\n"
                     "HealthRetries=1\n",
                     &clock);
    Supervision& supervision = host.state.supervision;
    supervision.StartAll(false);
    clock.Advance(5000);
    ASSERT_TRUE(WaitUntil([&] { return supervision.View(1).starts == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return supervision.View(0).shown.health == "healthy"; }));
    EXPECT_EQ(supervision.View(0).starts, 1);
    EXPECT_EQ(LogMessages(host.Log()),
              (std::vector<std::string>{"Process 1 failed its health check 'sh -c \"exit 4\"' 1 times in a row (last "
                                        "answer: exit status 4); it is restarted"}));
}

TEST(SupervisionLoop, MalformedHealthKeysAreNamedAndKeepTheirDefaults)
{
    ManualClock clock;
    HostFixture host("[Settings]\nProcCount=2\nCheckProcess=0\n"
                     "[Process0]\nCommandLine=sleep 1000\nPauseStart=0\nHealthCheck=tcp:99999\n"
                     "[Process1]\nCommandLine=sleep 1000\nPauseStart=0\nHealthCheck=true\nHealthInterval=soon\n",
                     &clock);
    host.state.supervision.StartAll(false);
    EXPECT_EQ(LogMessages(host.Log()),
              (std::vector<std::string>{
                  "The HealthCheck of process 0, 'tcp:99999', names no port from 1 to 65535; the process is not checked",
                  "The HealthInterval of process 1, 'soon', is not a whole number above 0; 30 is used"}));
}

TEST(SupervisionLoop, AnEndNobodyAskedForIsToldWithItsStatusOrSignalAndHowLongItRan)
{
    ManualClock clock;
    HostFixture host("[Settings]\nProcCount=3\nCheckProcess=0\n"
                     "[Process0]\nCommandLine=sh -c \"exit 3\"\nPauseStart=0\n"
                     "[Process1]\nCommandLine=sh -c \"kill -KILL $$\"\nPauseStart=0\n"
                     "[Process2]\nCommandLine=sh -c \"kill -SEGV $$\"\nPauseStart=0\n",
                     &clock);
    Supervision& supervision = host.state.supervision;
    supervision.StartAll(false);
    ASSERT_TRUE(WaitUntil([&] { return LogMessages(host.Log()).size() == 3; })) << host.Log();
    const std::string log = host.Log();
    const char* how[] = {"exit status 3", "signal 9 (SIGKILL)", "signal 11 (SIGSEGV)"};
    for (int n = 0; n < 3; ++n) {
        const std::string entry = "Process " + std::to_string(n) + " (pid " + std::to_string(supervision.View(n).pid) +
                                  ") ended: " + how[n];
        EXPECT_NE(log.find(entry), std::string::npos) << entry << "\n" << log;
        EXPECT_EQ(supervision.View(n).shown.lastEnd.rfind(how[n], 0), 0u) << n;
    }
    EXPECT_NE(log.find(", after running 0.0 s"), std::string::npos) << "the clock did not move";
}

TEST(SupervisionLoop, AHeldSlotStaysEndedThroughTheCheckAndItsPendingRestartUntilABounce)
{
    // Slot 0 runs; slot 1 ends at once and its prompt restart is due 30 s later. Both would be started
    // again by the minute's CheckProcess pass.
    ManualClock clock;
    HostFixture host("[Settings]\nProcCount=2\nCheckProcess=1\n"
                     "[Process0]\nCommandLine=sleep 1000\nPauseStart=0\nPauseEnd=60000\nRestart=Yes\n"
                     "[Process1]\nCommandLine=true\nPauseStart=0\nRestart=Yes\nRestartDelay=30000\n",
                     &clock);
    Supervision& supervision = host.state.supervision;
    supervision.StartAll(false);
    ASSERT_TRUE(WaitUntil([&] { return supervision.View(1).phase == SlotPhase::RestartDue; }));
    const pid_t first = static_cast<pid_t>(supervision.View(0).pid);
    supervision.Hold(0, "alice");
    supervision.Hold(1, "bob (sudo from carol)");
    ASSERT_TRUE(WaitUntil([&] { return supervision.View(1).shown.held; }));
    EXPECT_FALSE(ProcessAlive(first)) << "ended at the request, without its grace";
    EXPECT_EQ(supervision.View(1).shown.pendingDelayMs, -1) << "the pending restart went with the hold";
    EXPECT_EQ(FormatSlotLine(1, supervision.View(1).shown).substr(0, 7), "1 held ");

    clock.Advance(60001);
    supervision.CheckNow();  // taken after the moved clock's due work: the pending restart, the pass
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(supervision.View(n).starts, 1) << n;
        EXPECT_TRUE(supervision.View(n).held) << n;
    }
    const std::string log = host.Log();
    EXPECT_NE(log.find("Process 0 held by alice: it stays ended until -b 0 or the service's next start"),
              std::string::npos) << log;
    EXPECT_NE(log.find("Process 1 held by bob (sudo from carol): it stays ended"), std::string::npos) << log;
    EXPECT_EQ(log.find("Restarted"), std::string::npos) << log;

    supervision.Bounce(0);
    ASSERT_TRUE(WaitUntil([&] { return supervision.View(0).starts == 2; }));
    EXPECT_FALSE(supervision.View(0).held);
    EXPECT_EQ(supervision.View(0).shown.state, SlotState::Running);
    EXPECT_TRUE(supervision.View(1).held) << "a bounce of one slot releases that slot alone";
    EXPECT_NE(host.Log().find("Process 0 is no longer held by alice: it is started again"), std::string::npos);
    supervision.Bounce(Supervision::kAll);
    ASSERT_TRUE(WaitUntil([&] { return supervision.View(1).starts == 2; }));
    EXPECT_FALSE(supervision.View(1).held) << "a bounce of all starts the held slots too";
    supervision.Stop();
}
