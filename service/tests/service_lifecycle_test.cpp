// The real program as a service: installed, started, bounced, controlled, stopped and removed, with
// real supervised processes. The same cases run on Linux and on Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "winapi/errors/errors.h"
#include "winapi/services/service_manager.h"
#include "winapi/services/service_types.h"
#include "winapi/tests/support/peer_sockets.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/service_fixture.h"
#include "support/wait_until.h"

namespace {
using Messages = std::vector<std::string>;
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
    EXPECT_EQ(EventKinds(svc.Events(), 0), (std::vector<std::string>{"start 0", "start 1", "start 2"}));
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
    EXPECT_TRUE(WaitUntil([&] { return EventKinds(svc.Events(), mark).size() >= 2; }));
    EXPECT_EQ(EventKinds(svc.Events(), mark), (std::vector<std::string>{"quit 1", "start 1"}));
    EXPECT_FALSE(ProcessAlive(first1));
    EXPECT_TRUE(ProcessAlive(first0) && ProcessAlive(first2));

    mark = svc.Events().size();
    svc.Run({"-b", "127"});
    EXPECT_EQ(svc.NewMessages(), Messages{"Bounced process 127."});
    EXPECT_TRUE(WaitUntil([&] { return EventKinds(svc.Events(), mark).size() >= 6; }));
    EXPECT_EQ(EventKinds(svc.Events(), mark),
              (std::vector<std::string>{"quit 2", "quit 1", "quit 0", "start 0", "start 1", "start 2"}));

    mark = svc.Events().size();
    svc.Run({"-b", "128"});
    svc.Run({"-b", "-1"});
    svc.Run({"-b", "3"});
    svc.Run({"-b", "126"});
    EXPECT_EQ(svc.NewMessages(), (Messages{"Invalid argument to BounceProcess: 128", "Failed to bounce process 128.",
                                           "Invalid argument to BounceProcess: -1", "Failed to bounce process -1.",
                                           "No process 3 is configured (ProcCount is 3); nothing is bounced",
                                           "No process 126 is configured (ProcCount is 3); nothing is bounced"}));
    EXPECT_EQ(EventKinds(svc.Events(), mark), std::vector<std::string>{}) << "numbers beyond the processes change nothing\n" << ReadFile(svc / "events");

    EXPECT_EQ(svc.Control("Demo", SERVICE_CONTROL_PAUSE), 0u);
    EXPECT_EQ(svc.State("Demo"), SERVICE_PAUSED);
    const size_t startsOf0 = svc.Starts(0).size();
    svc.Run({"-b", "0"});
    EXPECT_EQ(svc.NewMessages(), Messages{"Bounced process 0."}) << "bounces work while paused";
    EXPECT_TRUE(WaitUntil([&] { return svc.Starts(0).size() == startsOf0 + 1; }));
    EXPECT_EQ(svc.Control("Demo", SERVICE_CONTROL_CONTINUE), 0u);
    EXPECT_EQ(svc.State("Demo"), SERVICE_RUNNING);
    // A network binding change needs the service's consent, which it does not give; a parameter change
    // (how a hold request is told) with no request written changes nothing; shutdown and codes between
    // the system's and the service's own range cannot be sent at all.
    EXPECT_EQ(svc.Control("Demo", SERVICE_CONTROL_NETBINDADD), static_cast<DWORD>(ERROR_INVALID_SERVICE_CONTROL));
    EXPECT_EQ(svc.Control("Demo", SERVICE_CONTROL_PARAMCHANGE), 0u);
    for (DWORD code : {DWORD{SERVICE_CONTROL_SHUTDOWN}, DWORD{20}, DWORD{127}, DWORD{256}})
        EXPECT_EQ(svc.Control("Demo", code), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << code;
    EXPECT_TRUE(svc.NewMessages().empty());
    EXPECT_EQ(svc.State("Demo"), SERVICE_RUNNING);

    mark = svc.Events().size();
    svc.Run({"-k", "DEMO"});
    EXPECT_EQ(EventKinds(svc.Events(), mark), (std::vector<std::string>{"quit 2", "quit 1", "quit 0"}))
        << ReadFile(svc / "events");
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
    EXPECT_EQ(svc.NewMessages(),
              (Messages{"Service Demo removed", "Failed to delete service Demo", "Failed to run service Demo."}))
        << "a command that finds no service says so";
}

TEST(ServiceLifecycle, RestartOfTheWholeServiceAndStopLeavesNothing)
{
    ServiceFixture svc(kThreeSlots);
    svc.Run({"-i"});
    svc.Run({"-r", "Demo", "one", "two"});
    ASSERT_TRUE(svc.WaitForStarts(3));
    svc.Run({"-b"});
    ASSERT_TRUE(svc.WaitForStarts(6)) << "the log:\n" << ReadFile(svc / "ORVNTService.log");
    EXPECT_EQ(EventKinds(svc.Events(), 0), (std::vector<std::string>{"start 0", "start 1", "start 2", "quit 2", "quit 1",
                                                                "quit 0", "start 0", "start 1", "start 2"}));
    EXPECT_EQ(svc.State("Demo"), SERVICE_RUNNING);
    svc.Run({"-k", "Demo"});
    EXPECT_TRUE(svc.NothingLeftRunning()) << "stand-ins, their children (Linux) and the service's process";
    svc.Run({"-u"});
    EXPECT_EQ(svc.NewMessages(), (Messages{"Service Demo installed", "Ran service Demo.", "Killed service Demo.",
                                           "Service Demo removed"}));
}

TEST(ServiceLifecycle, CommandsThatDoNothingSayWhyWithOneEntryEach)
{
    ServiceFixture svc(kThreeSlots);
    svc.Run({"-b"});
    svc.Run({"-u"});
    svc.Run({"-k", "Nobody"});
    svc.Run({"-r", "Nobody", "x"});
    svc.Run({"-b", "128"});
    svc.Run({"-x"});
    svc.Run({"-i", "extra", "junk\nline"});
    const std::string commands = " is not a command; nothing is done. The commands: -i, -u, -r NAME [ARGS...], -k NAME, "
                                 "-b [N], -l, -n, -s [NAME]";
    EXPECT_EQ(svc.NewMessages(),
              (Messages{"Failed to run service Demo.", "Failed to delete service Demo",
                        "Failed to kill service Nobody - might not be running anyway!.", "Failed to run service Nobody.",
                        "Failed to bounce process 128.", "'-x'" + commands, "'-i extra junk?line'" + commands}));
}

TEST(ServiceLifecycle, AProcessCountBeyondTheLimitIsRefusedWithAnEntryAndNothingStarts)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=1000000\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    EXPECT_EQ(svc.State("Demo"), SERVICE_RUNNING);
    svc.Run({"-k", "Demo"});
    const std::vector<std::string> messages = svc.NewMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "ProcCount 1000000 is more than the 4096 processes the service host supervises; no process "
                        "is started"),
              messages.end());
    EXPECT_TRUE(svc.Events().empty());
    svc.Run({"-u"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(ServiceLifecycle, WithALogThatCannotBeWrittenTheEntriesGoToTheConsole)
{
    ServiceFixture svc(kThreeSlots);
    std::filesystem::create_directory(svc / "ORVNTService.log");
    ProgramOutput output;
    svc.RunCapturing({"-k", "Nobody"}, output);
    EXPECT_NE(output.err.find("The log file "), std::string::npos) << output.err;
    EXPECT_NE(output.err.find("ORVNTService.log cannot be written, error code = "), std::string::npos) << output.err;
    EXPECT_NE(output.err.find(" - Failed to kill service Nobody - might not be running anyway!."), std::string::npos)
        << output.err;
    EXPECT_EQ(output.out, "");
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


// Ending a slot here takes longer than the system lets a control handler take (Wine's 10 s; Windows
// documents 30 s): the handler answers at once, the stop shows as pending while it goes on, and the
// administrator's stop waits for it.
TEST(ServiceLifecycle, AStopOrBounceLongerThanAHandlerMayTakeIsPendingAndAwaited)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=2\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\nPauseEnd=50\n"
                       "[Process1]\nCommandLine=$SLOW(1)\nPauseStart=0\nPauseEnd=11000\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_TRUE(svc.WaitForStarts(2));

    // Slot 1's program takes longer to end than its grace: each end of it lasts the whole PauseEnd.
    svc.Run({"-b", "1"});
    EXPECT_EQ(svc.NewMessages(), (Messages{"Service Demo installed", "Ran service Demo.", "Bounced process 1."}));
    EXPECT_TRUE(WaitUntil([&] { return svc.Starts(1).size() == 2; }, std::chrono::seconds(30)));

    std::thread kill([&] { svc.Run({"-k", "Demo"}); });
    EXPECT_TRUE(WaitUntil([&] { return svc.State("Demo") == SERVICE_STOP_PENDING; }, std::chrono::seconds(30)));
    EXPECT_EQ(svc.Control("Demo", SERVICE_CONTROL_PAUSE), static_cast<DWORD>(ERROR_SERVICE_CANNOT_ACCEPT_CTRL))
        << "nothing but the stop goes on while it is pending";
    kill.join();
    EXPECT_EQ(svc.State("Demo"), SERVICE_STOPPED);
    EXPECT_EQ(svc.NewMessages(), Messages{"Killed service Demo."});
    EXPECT_TRUE(svc.NothingLeftRunning());
    EXPECT_EQ(EventKinds(svc.Events(), 0),
              (std::vector<std::string>{"start 0", "start 1", "quit 1", "start 1", "quit 1", "quit 0"}));
}

namespace {
// What QueryServiceConfig2A gives for a level, in a buffer of the size it asks for; empty when it fails.
std::vector<BYTE> ServiceConfig2(const char* name, DWORD level, DWORD& error)
{
    std::vector<BYTE> buffer;
    error = 0;
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = manager != nullptr ? OpenServiceA(manager, name, SERVICE_QUERY_CONFIG) : nullptr;
    DWORD needed = 0;
    if (service == nullptr) {
        error = GetLastError();
    } else if (!QueryServiceConfig2A(service, level, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        error = GetLastError();
    } else {
        buffer.resize(needed);
        if (!QueryServiceConfig2A(service, level, buffer.data(), needed, &needed)) {
            error = GetLastError();
            buffer.clear();
        }
    }
    if (service != nullptr)
        CloseServiceHandle(service);
    if (manager != nullptr)
        CloseServiceHandle(manager);
    return buffer;
}
}  // namespace

// What the Services console shows: the description, delayed automatic start and the recovery actions,
// by default and as the INI file sets them.
TEST(ServiceLifecycle, InstallSetsTheDescriptionDelayedStartAndRecoveryActions)
{
    struct Case {
        const char* keys;
        std::string description;
        bool delayed;
        DWORD restarts, delayMs, resetSeconds;
    } cases[] = {
        {"", "Orvandis service host: starts the Orvandis engine's processes and keeps them running", false, 2, 60000, 86400},
        {"Description=Our engine\nDelayedAutoStart=Yes\nRecoveryRestarts=3\nRecoveryDelaySeconds=5\nRecoveryResetSeconds=600\n",
         "Our engine", true, 3, 5000, 600},
        {"RecoveryRestarts=0\nRecoveryDelaySeconds=x\n", "Orvandis service host: starts the Orvandis engine's processes and keeps them running",
         false, 0, 0, 86400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        ServiceFixture svc(std::string("[Settings]\nServiceName=Console\nProcCount=0\n") + c.keys);
        svc.Run({"-i"});
        DWORD error = 0;
        std::vector<BYTE> got = ServiceConfig2("Console", SERVICE_CONFIG_DESCRIPTION, error);
        ASSERT_EQ(error, 0u);
        EXPECT_EQ(std::string(reinterpret_cast<SERVICE_DESCRIPTIONA*>(got.data())->lpDescription), c.description);
        got = ServiceConfig2("Console", SERVICE_CONFIG_DELAYED_AUTO_START_INFO, error);
        if (error == ERROR_INVALID_LEVEL && UnderWine()) {
            std::printf("(not checked: Wine does not keep delayed automatic start, which Windows does)\n");
        } else {
            ASSERT_EQ(error, 0u);
            EXPECT_EQ(reinterpret_cast<SERVICE_DELAYED_AUTO_START_INFO*>(got.data())->fDelayedAutostart != 0, c.delayed);
        }
        got = ServiceConfig2("Console", SERVICE_CONFIG_FAILURE_ACTIONS, error);
        if (error == ERROR_INVALID_LEVEL && UnderWine()) {
            std::printf("(not checked: Wine does not give recovery actions back, which Windows does)\n");
            svc.Run({"-u"});
            continue;
        }
        ASSERT_EQ(error, 0u);
        const auto* failure = reinterpret_cast<SERVICE_FAILURE_ACTIONSA*>(got.data());
        EXPECT_EQ(failure->dwResetPeriod, c.resetSeconds);
        ASSERT_EQ(failure->cActions, c.restarts == 0 ? 0u : c.restarts + 1) << "the restarts, then nothing";
        for (DWORD i = 0; i < c.restarts; ++i) {
            EXPECT_EQ(failure->lpsaActions[i].Type, SC_ACTION_RESTART);
            EXPECT_EQ(failure->lpsaActions[i].Delay, c.delayMs);
        }
        if (c.restarts != 0) {
            EXPECT_EQ(failure->lpsaActions[c.restarts].Type, SC_ACTION_NONE);
        }
        svc.Run({"-u"});
    }
}

// PauseEnd is the longest grace a quit request is given: a program that quits at the request ends its
// slot's wait at once (a stop of slots with a ten-minute PauseEnd is over long before one of them could
// have waited it out), and one that ignores it is ended only once the whole grace has passed.
TEST(ServiceLifecycle, AStopWaitsForAProcessOnlyUntilItHasEndedAndAnIgnoredRequestKeepsItsGrace)
{
    ServiceFixture quick("[Settings]\nServiceName=Quick\nProcCount=3\nCheckProcess=0\n"
                         "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\nPauseEnd=600000\n"
                         "[Process1]\nCommandLine=$STANDIN(1)\nPauseStart=0\nPauseEnd=600000\n"
                         "[Process2]\nCommandLine=$STANDIN(2)\nPauseStart=0\nPauseEnd=600000\n");
    quick.Run({"-i"});
    quick.Run({"-r", "Quick"});
    ASSERT_TRUE(quick.WaitForStarts(3));
    quick.Run({"-k", "Quick"});  // returns once the service has stopped
    EXPECT_EQ(quick.State("Quick"), SERVICE_STOPPED);
    const std::vector<std::string> kinds = EventKinds(quick.Events(), 0);
    EXPECT_EQ(std::vector<std::string>(kinds.begin() + 3, kinds.end()), (std::vector<std::string>{"quit 2", "quit 1", "quit 0"}))
        << "highest slot first, each ended before the next is asked";
    quick.Run({"-u"});

    ServiceFixture deaf("[Settings]\nServiceName=Deaf\nProcCount=1\nCheckProcess=0\n"
                        "[Process0]\nCommandLine=$DEAF(0)\nPauseStart=0\nPauseEnd=1500\n");
    deaf.Run({"-i"});
    deaf.Run({"-r", "Deaf"});
    ASSERT_TRUE(deaf.WaitForStarts(1));
    const auto start = std::chrono::steady_clock::now();
    deaf.Run({"-k", "Deaf"});
    // A lower bound only: a busy machine makes it longer, never shorter.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500))
        << "a program that ignores the request keeps its whole grace";
    EXPECT_EQ(deaf.State("Deaf"), SERVICE_STOPPED);
    deaf.Run({"-u"});
}
