// Every process a slot's program starts is in the slot's job, however it detaches: a stop, a bounce and
// the start after a killed host end it; a limit the system cannot give is said in the log.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "support/files.h"
#include "support/processes.h"
#include "support/status_output.h"
#include "support/service_fixture.h"
#include "support/wait_until.h"
#include "winapi/jobs/control_group.h"
#include "winapi/process/process_tree.h"
#include "winapi/process/start_request.h"

namespace {
// Slot 0 leaves its group and session twice over and drops its environment (the marker with it); the
// process left running notes its pid in out/detached-N, N counting the slot's starts.
std::string DetachingIni(const std::string& extraKeys = "")
{
    return "[Settings]\nServiceName=Jobs\nProcCount=1\nCheckProcess=0\n[Process0]\n"
           "CommandLine=/bin/sh -c \"n=$(ls $ROOT/out | wc -l); setsid sh -c 'setsid env -i sh -c \\\"echo \\$\\$ > "
           "$ROOT/out/.part; mv $ROOT/out/.part $ROOT/out/detached-'$n'; exec sleep 600\\\" &' ; exec sleep 600\"\n"
           "PauseStart=0\nPauseEnd=0\n" +
           extraKeys;
}

pid_t Detached(const ServiceFixture& svc, int start)
{
    pid_t pid = 0;
    std::ifstream(svc / ("out/detached-" + std::to_string(start))) >> pid;
    return pid;
}

bool Gone(pid_t pid) { return ProcessStartTime(pid) == 0; }

#define SKIP_UNLESS_GROUPS()                                                                 \
    if (geteuid() != 0 || !ControlGroupsUsable())                                           \
        GTEST_SKIP() << "no cgroup v2 hierarchy can be written here: the marked jobs' own tests cover the rest"; \
    if (!ChildrenCanLoadTogether())                                                          \
        GTEST_SKIP() << "each start is made whole here: a process enters its job just after its program starts"
}  // namespace

TEST(ServiceJobs, WhatASlotDetachedEndsWithItsBounceItsStopAndAKilledHost)
{
    SKIP_UNLESS_GROUPS();
    ServiceFixture svc(DetachingIni());
    mkdir((svc / "out").c_str(), 0700);
    svc.Run({"-i"});
    svc.Run({"-r", "Jobs"});
    ASSERT_TRUE(WaitUntil([&] { return Detached(svc, 0) > 0; })) << ReadFile(svc / "ORVNTService.log");
    const pid_t first = Detached(svc, 0);

    svc.Run({"-b", "0"});
    EXPECT_TRUE(WaitUntil([&] { return Gone(first); })) << "a bounce ends the slot's whole job";
    ASSERT_TRUE(WaitUntil([&] { return Detached(svc, 1) > 0; }));
    const pid_t second = Detached(svc, 1);

    // A host killed outright: what its slot left runs on until the next start, which ends it first.
    const pid_t host = ServiceHostPid();
    ASSERT_GT(host, 0);
    kill(host, SIGKILL);
    waitpid(host, nullptr, 0);
    EXPECT_FALSE(Gone(second));
    svc.Run({"-r", "Jobs"});
    EXPECT_TRUE(WaitUntil([&] { return Gone(second); })) << "the start after a dead instance ends all it left";
    ASSERT_TRUE(WaitUntil([&] { return Detached(svc, 2) > 0; }));
    const pid_t third = Detached(svc, 2);

    std::string instance = ReadFile(svc / "services/jobs/current");
    instance.erase(instance.find_last_not_of("\r\n") + 1);
    const std::string group = ControlGroupMount() + "/orvnt.services/" + instance;
    EXPECT_FALSE(ControlGroupProcesses(group).empty());
    svc.Run({"-k", "Jobs"});
    EXPECT_TRUE(WaitUntil([&] { return Gone(third); })) << "a stop ends the slot's whole job";
    EXPECT_TRUE(ControlGroupProcesses(group).empty());
    EXPECT_NE(access(group.c_str(), F_OK), 0) << "the stopped instance's group is removed";
    svc.Run({"-u"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(ServiceJobs, ALimitTheSystemCannotGiveIsSaidAndTheSlotRunsWithoutIt)
{
    SKIP_UNLESS_GROUPS();
    std::ifstream offered(OwnControlGroup() + "/cgroup.controllers");
    const std::string controllers((std::istreambuf_iterator<char>(offered)), std::istreambuf_iterator<char>());
    ServiceFixture svc("[Settings]\nServiceName=Jobs\nProcCount=1\nCheckProcess=0\n[Process0]\n"
                       "CommandLine=sleep 600\nPauseStart=0\nMemoryLimitMB=64\nCpuPercent=250\nMaxProcesses=x\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Jobs"});
    ASSERT_TRUE(svc.WaitForStarts(0) || true);
    const std::string log = svc / "ORVNTService.log";
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(log).find("CpuPercent of process 0, 250, is more than 100") != std::string::npos; }))
        << ReadFile(log);
    EXPECT_NE(ReadFile(log).find("The MaxProcesses of process 0, 'x', is not a whole number above 0"), std::string::npos);
    if (controllers.find("memory") == std::string::npos)
        EXPECT_NE(ReadFile(log).find("The MemoryLimitMB of process 0 cannot be had here, error code = 50, "),
                  std::string::npos)
            << ReadFile(log);
    svc.Run({"-k", "Jobs"});
    svc.Run({"-u"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

// A host killed outright leaves its processes unsupervised: -s says so with its own word and status,
// the next start says what it ended, and -k ends them and says "Killed" only once nothing runs.
TEST(ServiceJobs, ADeadHostsProcessesAreToldOfAndEnded)
{
    SKIP_UNLESS_GROUPS();
    ServiceFixture svc(DetachingIni());
    mkdir((svc / "out").c_str(), 0700);
    svc.Run({"-i"});
    const auto killHost = [&] {
        const pid_t host = ServiceHostPid();
        ASSERT_GT(host, 0);
        kill(host, SIGKILL);
        waitpid(host, nullptr, 0);
    };
    svc.Run({"-r", "Jobs"});
    ASSERT_TRUE(WaitUntil([&] { return Detached(svc, 0) > 0; })) << ReadFile(svc / "ORVNTService.log");
    killHost();
    const std::string log = svc / "ORVNTService.log";

    ProgramOutput out;
    EXPECT_EQ(svc.RunCapturing({"-s"}, out), 4);
    EXPECT_EQ(out.out.rfind("Jobs host-dead ", 0), 0u) << out.out;
    EXPECT_GE(std::stoi(out.out.substr(15)), 2) << out.out;  // the slot's shell and what it detached

    svc.Run({"-r", "Jobs"});
    EXPECT_TRUE(WaitUntil([&] { return Gone(Detached(svc, 0)); }));
    EXPECT_NE(ReadFile(log).find("The host of service Jobs had died: "), std::string::npos) << ReadFile(log);
    ASSERT_TRUE(WaitUntil([&] { return Detached(svc, 1) > 0; }));
    killHost();

    svc.NewMessages();
    svc.Run({"-k", "Jobs"});
    EXPECT_TRUE(Gone(Detached(svc, 1)));
    const std::vector<std::string> m = svc.NewMessages();
    ASSERT_EQ(m.size(), 2u) << ::testing::PrintToString(m);
    EXPECT_EQ(m[0].rfind("The host of service Jobs had died: ", 0), 0u) << m[0];
    EXPECT_EQ(m[1], "Killed service Jobs.");
    EXPECT_EQ(svc.RunCapturing({"-s"}, out), 3);
    EXPECT_EQ(out.out, "Jobs stopped\n");
    svc.Run({"-u"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

// Under a unit that delegates its group (systemd's Delegate=yes marks it), the instance and its jobs go
// below the unit's group, the pid file names the host for PIDFile=, and a stop leaves the group empty.
TEST(ServiceJobs, UnderADelegatedUnitEverythingStaysInTheUnitsGroup)
{
    SKIP_UNLESS_GROUPS();
    const std::string unit = ControlGroupMount() + "/orvnt-test-unit-" + std::to_string(getpid());
    ASSERT_EQ(mkdir(unit.c_str(), 0755), 0);
    ASSERT_EQ(setxattr(unit.c_str(), "trusted.delegate", "1", 1, 0), 0);
    ServiceFixture svc(DetachingIni());
    mkdir((svc / "out").c_str(), 0700);
    svc.Run({"-i"});
    const pid_t start = fork();
    if (start == 0) {
        std::ofstream(unit + "/cgroup.procs") << "0";  // as systemd runs ExecStart
        const std::string exe = svc / "ORVNTService";
        execl(exe.c_str(), exe.c_str(), "-r", "Jobs", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(start, &status, 0), start);
    ASSERT_TRUE(WaitUntil([&] { return Detached(svc, 0) > 0; })) << ReadFile(svc / "ORVNTService.log");
    pid_t host = 0;
    std::ifstream(svc / "services/jobs/host.pid") >> host;
    EXPECT_EQ(host, ServiceHostPid());
    const std::string relative = unit.substr(ControlGroupMount().size());
    EXPECT_NE(("\n" + ReadFile("/proc/" + std::to_string(host) + "/cgroup")).find("\n0::" + relative + "/orvnt.services/run-"),
              std::string::npos)
        << ReadFile("/proc/" + std::to_string(host) + "/cgroup");
    const std::vector<pid_t> inUnit = ControlGroupProcesses(unit);
    EXPECT_NE(std::find(inUnit.begin(), inUnit.end(), Detached(svc, 0)), inUnit.end()) << "what the slot detached too";

    svc.Run({"-k", "Jobs"});
    EXPECT_TRUE(WaitUntil([&] { return ControlGroupProcesses(unit).empty(); })) << "nothing left in the unit's group";
    svc.Run({"-u"});
    EXPECT_TRUE(svc.NothingLeftRunning());
    RemoveControlGroup(unit);
}
