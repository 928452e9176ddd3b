// The real program as a service: installed, started, bounced, controlled, stopped and removed in a
// temporary system root, with real supervised processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>

#include "platform/errors.h"
#include "support/files.h"
#include "platform/process_tree.h"
#include "support/processes.h"
#include "support/service_fixture.h"
#include "platform/service_types.h"
#include "support/wait_until.h"

namespace {
using Messages = std::vector<std::string>;

// PauseEnd leaves a loaded machine ample time to let the stand-ins write their "quit" line.
const char* kThreeSlots = "[Settings]\nServiceName=Demo\nProcCount=3\nCheckProcess=0\n"
                          "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\nPauseEnd=500\n"
                          "[Process1]\nCommandLine=$STANDIN(1)\nPauseStart=0\nPauseEnd=500\n"
                          "[Process2]\nCommandLine=$STANDIN(2)\nPauseStart=0\nPauseEnd=500\n";

// The quits and starts since event number from. Quits are listed as the stand-ins wrote them (the
// PauseEnd wait between two ends orders them); a run of starts, which can race to write, is listed in
// the order the processes were created, which is the order of their pids.
std::vector<std::string> Kinds(const std::vector<ServiceEvent>& events, size_t from)
{
    std::vector<std::string> out;
    std::vector<ServiceEvent> starts;
    auto flushStarts = [&] {
        std::sort(starts.begin(), starts.end(), [](const ServiceEvent& a, const ServiceEvent& b) { return a.pid < b.pid; });
        for (const ServiceEvent& e : starts)
            out.push_back("start " + std::to_string(e.slot));
        starts.clear();
    };
    for (size_t i = from; i < events.size(); ++i) {
        if (events[i].kind == "start") {
            starts.push_back(events[i]);
        } else if (events[i].kind == "quit") {
            flushStarts();
            out.push_back("quit " + std::to_string(events[i].slot));
        }
    }
    flushStarts();
    return out;
}
}  // namespace

TEST(ServiceLifecycle, InstallRunBounceStopAndRemove)
{
    ServiceFixture svc(kThreeSlots);
    svc.Run({"-i"});
    svc.Run({"-I"});
    Messages installed = svc.NewMessages();
    ASSERT_EQ(installed.size(), 2u);
    EXPECT_EQ(installed[0], "Service Demo installed");
    EXPECT_EQ(installed[1].rfind("Failed to create service Demo, error code = 1073, ", 0), 0u) << installed[1];

    svc.Run({"-r", "Demo"});
    ASSERT_TRUE(svc.WaitForStarts(3));
    EXPECT_EQ(Kinds(svc.Events(), 0), (std::vector<std::string>{"start 0", "start 1", "start 2"}));
    svc.Run({"-r", "demo"});
    Messages ran = svc.NewMessages();
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[0], "Ran service Demo.");
    EXPECT_EQ(ran[1].rfind("StartService failed, error code = 1056, ", 0), 0u) << ran[1];
    EXPECT_EQ(ran[2], "Failed to run service demo.");
    EXPECT_EQ(svc.State("Demo"), SERVICE_RUNNING);

    pid_t first0 = svc.Starts(0)[0], first1 = svc.Starts(1)[0], first2 = svc.Starts(2)[0];
    size_t mark = svc.Events().size();
    svc.Run({"-b", "1"});
    EXPECT_EQ(svc.NewMessages(), Messages{"Bounced process 1."});
    // The bounce returns once the service took it; the new process may still be writing its line.
    EXPECT_TRUE(WaitUntil([&] { return Kinds(svc.Events(), mark).size() >= 2; }));
    EXPECT_EQ(Kinds(svc.Events(), mark), (std::vector<std::string>{"quit 1", "start 1"}));
    EXPECT_FALSE(ProcessAlive(first1));
    EXPECT_TRUE(ProcessAlive(first0) && ProcessAlive(first2));

    mark = svc.Events().size();
    svc.Run({"-b", "127"});
    EXPECT_EQ(svc.NewMessages(), Messages{"Bounced process 127."});
    EXPECT_TRUE(WaitUntil([&] { return Kinds(svc.Events(), mark).size() >= 6; }));
    EXPECT_EQ(Kinds(svc.Events(), mark),
              (std::vector<std::string>{"quit 2", "quit 1", "quit 0", "start 0", "start 1", "start 2"}));

    mark = svc.Events().size();
    svc.Run({"-b", "128"});
    svc.Run({"-b", "-1"});
    svc.Run({"-b", "3"});
    svc.Run({"-b", "126"});
    EXPECT_EQ(svc.NewMessages(), (Messages{"Invalid argument to BounceProcess: 128", "Failed to bounce process 128.",
                                           "Invalid argument to BounceProcess: -1", "Failed to bounce process -1.",
                                           "Bounced process 3.", "Bounced process 126."}));
    EXPECT_EQ(svc.Events().size(), mark) << "numbers beyond the processes change nothing";

    EXPECT_EQ(svc.Control("Demo", SERVICE_CONTROL_PAUSE), 0u);
    EXPECT_EQ(svc.State("Demo"), SERVICE_PAUSED);
    svc.Run({"-b", "0"});
    EXPECT_EQ(svc.NewMessages(), Messages{"Bounced process 0."}) << "bounces work while paused";
    EXPECT_EQ(svc.Control("Demo", SERVICE_CONTROL_CONTINUE), 0u);
    EXPECT_EQ(svc.State("Demo"), SERVICE_RUNNING);
    EXPECT_EQ(svc.Control("Demo", 6), 0u);
    EXPECT_EQ(svc.NewMessages(), Messages{"Unrecognized opcode 6"});
    EXPECT_EQ(svc.State("Demo"), SERVICE_RUNNING);

    mark = svc.Events().size();
    svc.Run({"-k", "DEMO"});
    EXPECT_EQ(Kinds(svc.Events(), mark), (std::vector<std::string>{"quit 2", "quit 1", "quit 0"}));
    EXPECT_TRUE(svc.NothingLeftRunning());
    svc.Run({"-k", "Demo"});
    Messages killed = svc.NewMessages();
    ASSERT_EQ(killed.size(), 3u);
    EXPECT_EQ(killed[0], "Killed service DEMO.");
    EXPECT_EQ(killed[1].rfind("ControlService failed, error code = 1062, ", 0), 0u) << killed[1];
    EXPECT_EQ(killed[2], "Failed to kill service Demo - might not be running anyway!.");

    svc.Run({"-u"});
    svc.Run({"-u"});
    svc.Run({"-b"});
    EXPECT_EQ(svc.NewMessages(), Messages{"Service Demo removed"}) << "a missing service is not reported";
}

TEST(ServiceLifecycle, RestartOfTheWholeServiceAndStopEndsGrandchildren)
{
    ServiceFixture svc(kThreeSlots);
    svc.Run({"-i"});
    svc.Run({"-r", "Demo", "one", "two"});
    ASSERT_TRUE(svc.WaitForStarts(3));
    svc.Run({"-b"});
    ASSERT_TRUE(svc.WaitForStarts(6));
    EXPECT_EQ(Kinds(svc.Events(), 0), (std::vector<std::string>{"start 0", "start 1", "start 2", "quit 2", "quit 1",
                                                                "quit 0", "start 0", "start 1", "start 2"}));
    EXPECT_EQ(svc.State("Demo"), SERVICE_RUNNING);
    svc.Run({"-k", "Demo"});
    EXPECT_TRUE(svc.NothingLeftRunning()) << "stand-ins, their children and the service's process";
    svc.Run({"-u"});
    EXPECT_EQ(svc.NewMessages(), (Messages{"Service Demo installed", "Ran service Demo.", "Killed service Demo.",
                                           "Service Demo removed"}));
}

TEST(ServiceLifecycle, CommandsForAServiceThatIsNotInstalledWriteOnlyTheirOwnFailures)
{
    ServiceFixture svc(kThreeSlots);
    svc.Run({"-b"});
    svc.Run({"-u"});
    svc.Run({"-k", "Nobody"});
    svc.Run({"-r", "Nobody", "x"});
    svc.Run({"-b", "128"});
    EXPECT_EQ(svc.NewMessages(), (Messages{"Failed to kill service Nobody - might not be running anyway!.",
                                           "Failed to run service Nobody.", "Failed to bounce process 128."}));
}

TEST(ServiceLifecycle, RemovingARunningServiceMarksItAndItGoesWhenItStops)
{
    ServiceFixture svc(kThreeSlots);
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    svc.Run({"-u"});
    svc.Run({"-u"});
    EXPECT_EQ(svc.State("Demo"), SERVICE_RUNNING);
    svc.Run({"-k", "Demo"});
    EXPECT_TRUE(svc.NothingLeftRunning());
    svc.Run({"-r", "Demo"});
    Messages m = svc.NewMessages();
    EXPECT_EQ(m, (Messages{"Service Demo installed", "Ran service Demo.", "Service Demo removed",
                           "Failed to delete service Demo", "Killed service Demo.", "Failed to run service Demo."}));
}

TEST(ServiceLifecycle, OtherUsersCannotControlRootsService)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to install the service and to act as another user";
    ServiceFixture svc(kThreeSlots);
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_TRUE(svc.WaitForStarts(3));
    svc.NewMessages();
    chmod((svc / "ORVNTService.log").c_str(), 0666);  // so that the other user's failures can be written
    constexpr unsigned kNobody = 65534;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"-k", "Demo"}, {"-b", "1"}, {"-u"}})
        svc.RunAs(kNobody, args);
    Messages m = svc.NewMessages();
    ASSERT_EQ(m.size(), 5u) << ::testing::PrintToString(m);
    for (int i : {0, 2, 4})
        EXPECT_EQ(m[i].rfind("OpenSCManager failed, error code = 5, ", 0), 0u) << m[i];
    EXPECT_EQ(m[1], "Failed to kill service Demo - might not be running anyway!.");
    EXPECT_EQ(m[3], "Failed to bounce process 1.");
    EXPECT_EQ(svc.State("Demo"), SERVICE_RUNNING);
    EXPECT_EQ(svc.Starts(1).size(), 1u);
    svc.Run({"-k", "Demo"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(ServiceLifecycle, InstallKeepsTheAccountButNeverThePassword)
{
    struct Case {
        const char* account;
        const char* type;
    } cases[] = {{"LocalSystem", "Type=16"}, {"LOCALSYSTEM", "Type=272"}, {"", "Type=16"}};
    for (const Case& c : cases) {
        ServiceFixture svc(std::string("[Settings]\nServiceName=Acct\nAccountUsername=") + c.account +
                           "\nAccountPassword=s3cret-pw\n");
        svc.Run({"-i"});
        EXPECT_EQ(svc.NewMessages(), Messages{"Service Acct installed"});
        std::string record = ReadFile(svc / "services/acct/record");
        EXPECT_NE(record.find(std::string("\nAccount=") + c.account + "\n"), std::string::npos) << record;
        EXPECT_NE(record.find(std::string("\n") + c.type + "\n"), std::string::npos) << record;
        EXPECT_NE(record.find("ImagePath=\"" + (svc / "ORVNTService") + "\"\n"), std::string::npos) << record;
        for (const auto& f : std::filesystem::recursive_directory_iterator(svc / "services")) {
            if (f.is_regular_file()) {
                EXPECT_EQ(ReadFile(f.path()).find("s3cret-pw"), std::string::npos) << f.path();
            }
        }
        EXPECT_EQ(ReadFile(svc / "ORVNTService.log").find("s3cret-pw"), std::string::npos);
    }
}

TEST(ServiceLifecycle, AServiceWhoseProcessWasKilledCanBeStartedAgain)
{
    ServiceFixture svc("[Settings]\nServiceName=Crash\nProcCount=1\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Crash"});
    ASSERT_TRUE(svc.WaitForStarts(1));
    std::vector<pid_t> services = ChildrenOf(getpid());  // the detached service came back to this subreaper
    ASSERT_EQ(services.size(), 1u);
    kill(services[0], SIGKILL);
    waitpid(services[0], nullptr, 0);
    EXPECT_EQ(svc.State("Crash"), 0u) << "its stale status and socket count for nothing";
    const pid_t leftover = svc.Starts(0)[0];
    EXPECT_TRUE(ProcessAlive(leftover)) << "what it supervised outlived it";

    svc.Run({"-r", "Crash"});
    ASSERT_TRUE(svc.WaitForStarts(2));
    EXPECT_FALSE(ProcessAlive(leftover)) << "ended before the new instance started its own";
    EXPECT_EQ(svc.State("Crash"), SERVICE_RUNNING);
    svc.Run({"-k", "Crash"});
    EXPECT_TRUE(svc.NothingLeftRunning());
    EXPECT_EQ(svc.NewMessages(), (Messages{"Service Crash installed", "Ran service Crash.", "Ran service Crash.",
                                           "Killed service Crash."}));
}

namespace {
// The signals a process ignores, from /proc.
unsigned long long IgnoredSignals(pid_t pid)
{
    std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("SigIgn:");
    return at == std::string::npos ? 0 : std::stoull(status.substr(at + 7), nullptr, 16);
}
}  // namespace

TEST(ServiceLifecycle, TheServiceIgnoresBrokenPipesButItsProcessesDoNot)
{
    ServiceFixture svc(kThreeSlots);
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_TRUE(svc.WaitForStarts(3));
    const pid_t standIn = svc.Starts(0).front();
    const pid_t host = ParentOf(standIn);
    const unsigned long long pipeBit = 1ull << (SIGPIPE - 1);
    EXPECT_NE(IgnoredSignals(host) & pipeBit, 0u) << "host " << host;
    EXPECT_EQ(IgnoredSignals(standIn) & pipeBit, 0u);
    svc.Run({"-k", "Demo"});
    svc.Run({"-u"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(ServiceLifecycle, ATerminationSignalStopsTheServiceInOrder)
{
    ServiceFixture svc(kThreeSlots);
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_TRUE(svc.WaitForStarts(3));
    const size_t mark = svc.Events().size();
    const pid_t host = ParentOf(svc.Starts(0).front());
    ASSERT_EQ(kill(host, SIGTERM), 0);
    ASSERT_TRUE(WaitUntil([&] { return Kinds(svc.Events(), mark).size() >= 3; }));
    EXPECT_EQ(Kinds(svc.Events(), mark), (std::vector<std::string>{"quit 2", "quit 1", "quit 0"}))
        << "every process was asked to quit, from the top";
    EXPECT_TRUE(svc.NothingLeftRunning());
    EXPECT_NE(svc.State("Demo"), static_cast<DWORD>(SERVICE_RUNNING));
    svc.Run({"-u"});
}
