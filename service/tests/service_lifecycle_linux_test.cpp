// The service's cases that only Linux has: accounts and other users, the service manager's own
// database, signals, and a host killed under its processes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <thread>
#include <atomic>

#include "winapi/errors/errors.h"
#include "winapi/process/process_tree.h"
#include "winapi/services/service_types.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/service_fixture.h"
#include "support/wait_until.h"

namespace {
using Messages = std::vector<std::string>;
}  // namespace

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
    ASSERT_EQ(m.size(), 6u) << ::testing::PrintToString(m);
    // Stop and bounce ask for the service's control rights, which only root and its account have.
    EXPECT_EQ(m[0].rfind("OpenService failed, error code = 5, ", 0), 0u) << m[0];
    EXPECT_EQ(m[2].rfind("OpenService failed, error code = 5, ", 0), 0u) << m[2];
    EXPECT_EQ(m[4].rfind("OpenSCManager failed, error code = 5, ", 0), 0u) << m[4];
    EXPECT_EQ(m[1], "Failed to kill service Demo - might not be running anyway!.");
    EXPECT_EQ(m[3], "Failed to bounce process 1.");
    EXPECT_EQ(m[5], "Failed to delete service Demo");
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
    EXPECT_EQ(svc.State("Crash"), SERVICE_STOPPED) << "its stale status and socket count for nothing";
    const pid_t leftover = svc.Starts(0)[0];
    EXPECT_TRUE(ProcessAlive(leftover)) << "what it supervised outlived it";

    svc.Run({"-r", "Crash"});
    ASSERT_TRUE(svc.WaitForStarts(2));
    EXPECT_FALSE(ProcessAlive(leftover)) << "ended before the new instance started its own";
    EXPECT_EQ(svc.State("Crash"), SERVICE_RUNNING);
    svc.Run({"-k", "Crash"});
    EXPECT_TRUE(svc.NothingLeftRunning());
    const Messages m = svc.NewMessages();
    ASSERT_EQ(m.size(), 5u) << ::testing::PrintToString(m);
    EXPECT_EQ(m[0], "Service Crash installed");
    EXPECT_EQ(m[1], "Ran service Crash.");
    EXPECT_EQ(m[2].rfind("The host of service Crash had died: ", 0), 0u) << "the start says what it ended";
    EXPECT_EQ(m[3], "Ran service Crash.");
    EXPECT_EQ(m[4], "Killed service Crash.");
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
    ASSERT_TRUE(WaitUntil([&] { return EventKinds(svc.Events(), mark).size() >= 3; }));
    EXPECT_EQ(EventKinds(svc.Events(), mark), (std::vector<std::string>{"quit 2", "quit 1", "quit 0"}))
        << "every process was asked to quit, from the top";
    EXPECT_TRUE(svc.NothingLeftRunning());
    EXPECT_NE(svc.State("Demo"), static_cast<DWORD>(SERVICE_RUNNING));
    svc.Run({"-u"});
}

TEST(ServiceLifecycle, ATerminationSignalDuringStartUpStopsTheServiceOnceItCan)
{
    // The whole program with many slots: the signal comes while the service starts them, or (on a fast
    // build) just after. Either way the service stops and leaves nothing running. That a request which
    // comes before a stop can be accepted is kept, whatever the build's speed, is the dispatcher's own
    // test (ServiceDispatcher), where the test holds the start-up open itself.
    std::string ini = "[Settings]\nServiceName=Early\nProcCount=400\nCheckProcess=0\n"
                      "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\nPauseEnd=500\n";
    for (int i = 0; i < 40000; ++i)
        ini += "; a comment line that only makes the file long\n";
    ServiceFixture svc(ini);
    svc.Run({"-i"});
    svc.Run({"-r", "Early"});  // returns once the service's process is up, most likely still starting
    pid_t host = 0;
    ASSERT_TRUE(WaitUntil([&] { return (host = ServiceHostPid()) != 0; }));
    ASSERT_EQ(kill(host, SIGTERM), 0);
    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(host); }, std::chrono::seconds(120)))
        << "the request was kept and carried out once the service could stop";
    EXPECT_TRUE(svc.NothingLeftRunning());
    EXPECT_NE(svc.State("Early"), static_cast<DWORD>(SERVICE_RUNNING));
    svc.Run({"-u"});
}
