#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "winapi/errors/errors.h"
#include "support/files.h"
#include "service_run/host.h"
#include "log/log.h"
#include "support/host_fixture.h"
#include "settings/network_logging_flag.h"
#include "winapi/process/process.h"
#include "support/processes.h"
#include "supervision/slot_end.h"
#include "support/wait_until.h"

namespace {
DWORD ExitCodeOf(Host& host, int n)
{
    const SlotView slot = host.supervision.View(n);
    EXPECT_TRUE(slot.ended);
    return slot.exitCode;
}

bool Ended(Host& host, int n) { return host.supervision.View(n).ended; }
bool LaunchProcess(Host& host, int n) { return host.supervision.StartSlot(n); }

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// A stand-in engine: records its arguments and working directory, one line per start.
void InstallEngine(const HostFixture& host)
{
    std::string folder = host.sys / "engine";
    mkdir(folder.c_str(), 0755);
    WriteFile(folder + "/Orvandis.exe", "#!/bin/sh\necho \"$* in $(pwd)\" >> " + (host.sys / "engine-starts") + "\n");
    chmod((folder + "/Orvandis.exe").c_str(), 0755);
    host.sys.SetAppPathsKey("=" + folder + "\n");
}
}  // namespace

TEST(Supervisor, MissingProgramLogsItsCodeAndLeavesTheSlotEmpty)
{
    HostFixture host("[Settings]\nProcCount=2\n[Process0]\nCommandLine=/nonexistent/prog -x\nPauseStart=0\n"
                     "[Process1]\nCommandLine=registry\nWorkingDir=/tmp\n");
    EXPECT_FALSE(LaunchProcess(host.state, 0));
    EXPECT_FALSE(LaunchProcess(host.state, 1));
    EXPECT_FALSE(host.state.supervision.View(0).hasProcess);
    // One entry per line, byte for byte: the system's text is embedded without its own line break.
    const std::string log = host.Log();
    const std::vector<std::string> lines = SplitLines(log);
    ASSERT_EQ(lines.size(), 2u) << log;
    EXPECT_EQ(lines[0].substr(19), " - Failed to start program '/nonexistent/prog -x', error code = 2, "
                                   "No such file or directory, working dir: ''");
    EXPECT_EQ(lines[1].substr(19), " - Failed to start program 'registry', error code = 2, "
                                   "No such file or directory, working dir: '/tmp'");
    EXPECT_EQ(log.find("\r\r"), std::string::npos);
    EXPECT_EQ(log.size(), lines[0].size() + lines[1].size() + 4) << "each line ends in CR LF";
}

TEST(Supervisor, RegistryValuesStartTheEngineAndNetworkLoggingReachesLaterSlots)
{
    HostFixture host("[Settings]\nProcCount=4\n"
                     "[Process0]\nCommandLine=REGISTRY extra words\nWorkingDir=REGISTRY\nPauseStart=0\n"
                     "[Process1]\nCommandLine=REGISTRYLOG\nWorkingDir=REGISTRYLOG\nPauseStart=-5\n"
                     "[Process2]\nCommandLine=REGISTRY\nWorkingDir=REGISTRY\nPauseStart=x\n"
                     "[Process3]\nCommandLine=REGISTRYLOG\nWorkingDir=/nonexistent\n");
    InstallEngine(host);
    std::string engine = host.sys / "engine";
    ASSERT_FALSE(NetworkLoggingFlag());
    EXPECT_TRUE(LaunchProcess(host.state, 0));
    EXPECT_TRUE(LaunchProcess(host.state, 1));
    EXPECT_TRUE(LaunchProcess(host.state, 2));
    EXPECT_FALSE(LaunchProcess(host.state, 3));
    EXPECT_TRUE(NetworkLoggingFlag());
    ASSERT_TRUE(WaitUntil([&] { return Ended(host.state, 0) && Ended(host.state, 1) && Ended(host.state, 2); }));
    // Started without a pause, the three may write their lines in any order.
    std::vector<std::string> starts = SplitLines(ReadFile(host.sys / "engine-starts"));
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<std::string>{"-FS in " + engine, "-FSL in " + engine, "-FSL in " + engine}));
    std::string log = host.Log();
    EXPECT_EQ(Count(log, " - Set Network Logging\r\n"), 3) << log;
    EXPECT_NE(log.find("Failed to start program '\"" + engine + "\\Orvandis.exe\" -FSL', error code = 267, "), std::string::npos)
        << log;
}

TEST(Supervisor, EndWaitIsPauseEndOr50)
{
    struct Case {
        const char* value;
        std::int64_t ms;
    } cases[] = {{"100", 100}, {"0", 50}, {"-20", 50}, {"x", 50}, {"", 50}, {"250ms", 250}, {"1", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(EndWaitMilliseconds(c.value), c.ms) << c.value;
}

TEST(Supervisor, EndProcessKillsAProcessThatIgnoresTheQuitRequestWithItsDescendants)
{
    HostFixture host("[Settings]\nProcCount=1\n[Process0]\nPauseStart=0\nPauseEnd=0\nWorkingDir=$ROOT\n"
                     "CommandLine=sh -c \"trap '' TERM; sleep 1000 & echo $! > child;"
                     " setsid sh -c 'echo $$ > escaped; exec sleep 1000' & sleep 1000\"\n");
    ASSERT_TRUE(LaunchProcess(host.state, 0));
    pid_t leader = static_cast<pid_t>(host.state.supervision.View(0).pid);
    pid_t child = WaitForPidFile(host.sys / "child");
    pid_t escaped = WaitForPidFile(host.sys / "escaped");
    host.state.supervision.EndSlot(0);
    EXPECT_EQ(ExitCodeOf(host.state, 0), 0u);
    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(leader) && !ProcessAlive(child) && !ProcessAlive(escaped); }));
    EXPECT_TRUE(host.state.supervision.View(0).hasProcess) << "the slot keeps describing its last process";
    EXPECT_EQ(host.Log(), "");
}

TEST(Supervisor, EndProcessIgnoresEmptySlotsAndNumbersOutsideTheTable)
{
    HostFixture host("[Settings]\nProcCount=1\n");
    host.state.supervision.EndSlot(-1);
    host.state.supervision.EndSlot(0);
    host.state.supervision.EndSlot(1);
    EXPECT_EQ(host.Log(), "");
}

TEST(Supervisor, CheckRestartsEndedProcessesWhoseRestartSaysYes)
{
    // Slots 0-7 end at once, with the Restart values below; slot 8 keeps running; slot 9 is never started.
    const char* restart[] = {"1", "Y", "y", "Yes", "No", "0", "True", ""};
    std::string ini = "[Settings]\nProcCount=10\n";
    for (int n = 0; n < 8; ++n)
        ini += "[Process" + std::to_string(n) + "]\nCommandLine=true\nPauseStart=0\nRestart=" + restart[n] + "\n";
    ini += "[Process8]\nCommandLine=sleep 1000\nPauseStart=0\nRestart=Y\n[Process9]\nCommandLine=true\nRestart=Y\n";
    HostFixture host(ini);
    for (int n = 0; n < 9; ++n)
        ASSERT_TRUE(LaunchProcess(host.state, n)) << n;
    const DWORD running = host.state.supervision.View(8).pid;
    ASSERT_TRUE(WaitUntil([&] {
        for (int n = 0; n < 8; ++n)
            if (!Ended(host.state, n))
                return false;
        return true;
    }));
    std::int64_t before[8];
    for (int n = 0; n < 8; ++n)
        before[n] = host.state.supervision.View(n).starts;

    host.state.supervision.CheckNow();

    // Each end is told as it is noticed, before any restart of it; the rest are the check's entries.
    std::vector<std::string> entries;
    for (const std::string& m : LogMessages(host.Log())) {
        const bool end = m.rfind("Process ", 0) == 0 && m.find(" ended: exit status 0, after running ") != std::string::npos;
        if (!end)
            entries.push_back(m);
    }
    const std::string log = host.Log();
    for (int n = 0; n < 4; ++n)  // (a restarted program ends again at once, told again)
        EXPECT_LT(log.find("Process " + std::to_string(n) + " (pid "), log.find("Restarted process " + std::to_string(n)))
            << n;
    for (int n = 4; n < 8; ++n)
        EXPECT_EQ(Count(log, "Process " + std::to_string(n) + " (pid "), 1) << n;
    EXPECT_EQ(entries, (std::vector<std::string>{"Restarted process 0", "Restarted process 1", "Restarted process 2",
                                                  "Restarted process 3",
                                                  "GetExitCodeProcess failed, error code = 6, Bad file descriptor"}));
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(host.state.supervision.View(n).starts != before[n], n < 4) << n;
    EXPECT_EQ(host.state.supervision.View(8).pid, running);
    EXPECT_EQ(host.state.supervision.View(8).starts, 1);
    EXPECT_FALSE(host.state.supervision.View(9).hasProcess) << "an empty slot is never started by supervision";
}

TEST(Supervisor, CheckIntervalOfZeroOrLessNeverChecks)
{
    for (const char* interval : {"0", "-1", "none"}) {
        ManualClock clock;
        HostFixture host(std::string("[Settings]\nProcCount=1\nCheckProcess=") + interval +
                             "\n[Process0]\nCommandLine=true\nRestart=Y\n",
                         &clock);
        clock.Advance(366LL * 24 * 3600 * 1000);  // a year without a check
        host.state.supervision.View(0);           // the loop has seen the clock move
        EXPECT_EQ(host.Log(), "") << interval;
    }
}
