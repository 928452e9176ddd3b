// The real program under faults an unlucky operator or a hostile local user can bring about.
#include <gtest/gtest.h>

#include "commands/status_lines.h"

#include <sys/resource.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <filesystem>
#include <thread>

#include "winapi/process/process_tree.h"
#include "support/files.h"
#include "support/processes.h"
#include "support/run_program.h"
#include "support/service_fixture.h"
#include "winapi/errors/errors.h"
#include "winapi/services/service_manager.h"
#include "support/status_output.h"
#include "winapi/services/service_types.h"
#include "support/wait_until.h"

namespace {
size_t Lines(const std::string& path) { return FileExists(path) ? SplitLines(ReadFile(path)).size() : 0; }
}  // namespace

TEST(ServiceFaults, AHugeCheckIntervalIsSimplyThatFarAway)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=1\nCheckProcess=99999999999\n"
                       "[Process0]\nCommandLine=sh -c \"echo started >> $ROOT/starts\"\nRestart=Yes\nPauseStart=0\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    const std::string starts = svc / "starts";
    ASSERT_TRUE(WaitUntil([&] { return Lines(starts) >= 1; }));
    // Room for the checks that must not come: before, they ran without pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Lines(starts), 1u) << "the ended process was restarted at once";
    svc.Run({"-k", "Demo"});
    svc.Run({"-u"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(ServiceFaults, ADamagedServiceRecordIsReportedNotACrash)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=0\n");
    svc.Run({"-i"});
    const std::string record = svc / "services/demo/record";
    ASSERT_TRUE(FileExists(record));
    WriteFile(record, ReadFile(record) + "Type=99999999999999999999\n");
    for (const char* option : {"-r", "-k", "-u"}) {
        SCOPED_TRACE(option);
        const int rc = std::string(option) == "-u" ? svc.Run({option}) : svc.Run({option, "Demo"});
        EXPECT_TRUE(rc == 0 || rc == 1) << rc << ": ended by a signal or an uncaught exception";
    }
}

TEST(ServiceFaults, DamagedRecoveryActionsInTheRecordAreACodeNotACrash)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=0\n");
    svc.Run({"-i"});
    const std::string record = svc / "services/demo/record";
    std::string text = ReadFile(record);
    text.replace(text.find("FailureActions="), std::string("FailureActions=").size(), "FailureActions=x/y,");
    WriteFile(record, text);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenServiceA(manager, "Demo", SERVICE_QUERY_CONFIG);
    ASSERT_NE(service, nullptr);
    DWORD needed = 0;
    EXPECT_FALSE(QueryServiceConfig2A(service, SERVICE_CONFIG_FAILURE_ACTIONS, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_CORRUPT));
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    svc.Run({"-u"});
}

TEST(ServiceFaults, ARelativeSystemRootIsTakenFromTheCommandsFolder)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=1\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\n");
    const std::string absolute = std::getenv("ORVNT_ROOT");
    setenv("ORVNT_ROOT", ".", 1);  // the commands run in the root folder
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    setenv("ORVNT_ROOT", absolute.c_str(), 1);
    EXPECT_TRUE(svc.WaitForStarts(1)) << "the service started from the same root";
    EXPECT_EQ(svc.State("Demo"), SERVICE_RUNNING);
    setenv("ORVNT_ROOT", ".", 1);
    svc.Run({"-k", "Demo"});
    svc.Run({"-u"});
    setenv("ORVNT_ROOT", absolute.c_str(), 1);
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(ServiceFaults, OptionRunsDoNotSetUpTheProcessTable)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=2147483647\n");
    for (std::vector<std::string> args : {std::vector<std::string>{"-k", "Demo"}, {"-b", "1"}, {"-n"}, {"-u"}})
        svc.Run(args);
    for (const std::string& message : svc.NewMessages())
        EXPECT_EQ(message.find("Not enough memory"), std::string::npos) << message;
}

TEST(ServiceFaults, FilesPlantedInTheInstanceFolderAreNeitherFollowedNorWaitedOn)
{
    struct Plant {
        const char* file;
        std::function<void(const std::string&)> make;
    };
    const Plant plants[] = {
        {"status", [](const std::string& p) { mkfifo(p.c_str(), 0644); }},
        {"status", [](const std::string& p) { symlink("/dev/zero", p.c_str()); }},
        {"lock", [](const std::string& p) { mkfifo(p.c_str(), 0644); }},
        {"lock", [](const std::string& p) { symlink("/dev/zero", p.c_str()); }},
    };
    for (const Plant& plant : plants) {
        SCOPED_TRACE(plant.file);
        ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=1\nCheckProcess=0\n"
                           "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\n");
        svc.Run({"-i"});
        svc.Run({"-r", "Demo"});
        ASSERT_TRUE(svc.WaitForStarts(1));
        std::string instance = ReadFile(svc / "services/demo/current");
        instance.erase(instance.find_last_not_of("\r\n") + 1);
        const std::string path = svc / ("services/demo/" + instance + "/" + plant.file);
        std::filesystem::remove(path);
        plant.make(path);
        for (const char* option : {"-k", "-r"})
            EXPECT_NE(RunProgram(ORVNT_SERVICE_BINARY, {option, "Demo"}, svc / "", 20), -1)
                << option << " hung on the planted " << plant.file;
        EXPECT_NE(RunProgram(ORVNT_SERVICE_BINARY, {"-b", "0"}, svc / "", 20), -1);
    }
}

namespace {
// The zombies among pid's children. Processes come and go while /proc is read: a vanished one is skipped.
int ZombieChildren(pid_t parent)
{
    int zombies = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc", ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(it->path() / "stat");
        std::string stat;
        if (!std::getline(in, stat))
            continue;
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size())
            continue;
        char state = stat[close + 2];
        pid_t ppid = static_cast<pid_t>(std::atol(stat.c_str() + close + 4));
        if (state == 'Z' && ppid == parent)
            ++zombies;
    }
    return zombies;
}
}  // namespace

TEST(ServiceFaults, OrphansThatComeBackToTheHostAreReapedAsTheyEnd)
{
    // Every pass leaves a short-lived orphan, which comes back to the host and ends at once.
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=1\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=sh -c \"echo $$ > $ROOT/pid; "
                       "while true; do (sleep 0 &); echo x >> $ROOT/orphans; sleep 0.01; done\"\nPauseStart=0\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_TRUE(WaitUntil([&] { return Lines(svc / "orphans") >= 100; }));
    const pid_t shell = static_cast<pid_t>(std::stol(ReadFile(svc / "pid")));
    const pid_t host = ParentOf(shell);
    EXPECT_LE(ZombieChildren(host), 5) << "ended orphans pile up as zombies";
    svc.Run({"-k", "Demo"});
    svc.Run({"-u"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(ServiceFaults, ABounceEndsDescendantsThatLeftTheGroupOfAnObedientProcess)
{
    // The leader quits at once on the request; its child started a session of its own first.
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=1\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=sh -c \"setsid sh -c 'echo $$ >> $ROOT/escapees; exec sleep 600' & "
                       "exec sleep 600\"\nPauseStart=0\nPauseEnd=300\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_TRUE(WaitUntil([&] { return Lines(svc / "escapees") >= 1; }));
    const pid_t first = static_cast<pid_t>(std::stol(SplitLines(ReadFile(svc / "escapees"))[0]));
    svc.Run({"-b", "0"});
    ASSERT_TRUE(WaitUntil([&] { return Lines(svc / "escapees") >= 2; }));
    EXPECT_FALSE(ProcessAlive(first)) << "one more survivor per bounce";
    svc.Run({"-k", "Demo"});
    svc.Run({"-u"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

namespace {
// The soft and hard limits of open files of a process, from /proc.
std::pair<std::string, std::string> OpenFileLimits(pid_t pid)
{
    for (const std::string& line : SplitLines(ReadFile("/proc/" + std::to_string(pid) + "/limits")))
        if (line.rfind("Max open files", 0) == 0) {
            std::istringstream fields(line.substr(14));
            std::string soft, hard;
            fields >> soft >> hard;
            return {soft, hard};
        }
    return {};
}
}  // namespace

TEST(ServiceFaults, TheHostRaisesItsDescriptorLimitButItsProcessesKeepTheirs)
{
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit lowered = original;
    lowered.rlim_cur = std::min<rlim_t>(original.rlim_max, 512);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);  // what the service is started with
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=1\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    setrlimit(RLIMIT_NOFILE, &original);
    ASSERT_TRUE(svc.WaitForStarts(1));
    const pid_t standIn = svc.Starts(0).front();
    const pid_t host = ParentOf(standIn);
    const auto hostLimits = OpenFileLimits(host);
    EXPECT_EQ(hostLimits.first, hostLimits.second) << "the host's soft limit is its hard limit";
    // The host sets it right after the start, so a look at once may come a moment early.
    EXPECT_TRUE(WaitUntil([&] { return OpenFileLimits(standIn).first == std::to_string(lowered.rlim_cur); }))
        << "as the host was started: " << OpenFileLimits(standIn).first;
    svc.Run({"-k", "Demo"});
    svc.Run({"-u"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(ServiceFaults, AnEntryThatDoesNotFitIsLeftOutWhole)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\n");
    const std::string log = svc / "ORVNTService.log";
    WriteFile(log, "01/01/2026 00:00:00 - before\r\n");
    const std::string before = ReadFile(log);
    // -l writes its entry; the limit lets it fit only in part.
    const std::string limit = "--fsize=" + std::to_string(before.size() + 40);
    // Status 1: the INI file names no engine line to switch (said in an entry that does not fit either).
    EXPECT_EQ(RunProgram("/usr/bin/prlimit", {limit, svc / "ORVNTService", "-l"}, svc / ""), 1)
        << "the program was not ended by the limit";
    EXPECT_EQ(ReadFile(log), before) << "no half entry";
    svc.Run({"-l"});
    const std::vector<std::string> lines = SplitLines(ReadFile(log));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "01/01/2026 00:00:00 - before");
    EXPECT_EQ(lines[1].substr(19), " - Updating ORVNTService.ini for Network Logging") << "whole, on a line of its own";
}

TEST(ServiceFaults, TheStatusCommandPrintsOnlyTheServicesOwnLinesEscapedAndNeverCallsAnUnreadableStatusStopped)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=1\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_TRUE(svc.WaitForStarts(1));
    // The start published: nothing the service publishes later overwrites what the test plants.
    ASSERT_TRUE(WaitUntil([&] {
        const Status s = RunStatus(svc);
        return s.slots.size() == 1 && s.slots[0].state == "running";
    }));
    std::string instance = ReadFile(svc / "services/demo/current");
    instance.erase(instance.find_last_not_of("\r\n") + 1);
    const std::string path = svc / ("services/demo/" + instance + "/processes");
    const auto replace = [&](const std::function<void()>& make) {
        std::filesystem::remove_all(path);
        make();
    };

    // What the account can write: escape sequences in a command line, and a line of its own.
    replace([&] {
        WriteFile(path, "0 running 42 12/16/2026 13:07:31 0 - title\x1b]0;owned\x07 \xc2\x9b" "2J \xff ok \xc3\xa4\n"
                        "\x1b[2J\x1b[31mplanted\n"
                        "2 running 44 12/16/2026 13:07:31 0 - txt\xe2\x80\xae" "cod.exe \\x1b \xe2\x80\x8b\xc2\xad\xef\xbb\xbf\xe2\x80\xa8\n"
                        "3 running 45 12/16/2026 13:07:31 0 - " + std::string(kLongestSlotLine + 1, '\x07') + "\n"
                        "1 running 43 12/16/2026 13:07:31 0 - a line without its end");
    });
    Status s = RunStatus(svc);
    EXPECT_EQ(s.exitCode, 1);
    EXPECT_EQ(s.out, "Demo running\n0 running 42 12/16/2026 13:07:31 0 - title\\x1b]0;owned\\x07 \\xc2\\x9b2J "
                     "\\xff ok \xc3\xa4\n"
                     "2 running 44 12/16/2026 13:07:31 0 - txt\\u202ecod.exe \\\\x1b \\u200b\\u00ad\\ufeff\\u2028\n");
    EXPECT_EQ(s.err, "Demo: 3 lines of the published status not in the service's form, left out\n");

    // Unreadable: reported as a failure with the reason, never as "stopped" (exit 3), which would
    // tell a monitoring script to start the service a second time.
    const std::function<void()> unreadable[] = {
        [&] { mkfifo(path.c_str(), 0644); },
        [&] { symlink("/dev/zero", path.c_str()); },
        [&] { std::filesystem::create_directory(path); },
        [&] { WriteFile(path, std::string((64u << 20) + 1, 'x')); },
    };
    for (const auto& make : unreadable) {
        replace(make);
        Status u = RunStatus(svc);
        EXPECT_EQ(u.exitCode, 1) << u.out;
        EXPECT_EQ(u.out, "");
        EXPECT_EQ(u.err.rfind("Demo: ", 0), 0u) << u.err;
        EXPECT_NE(u.err.find("(error code "), std::string::npos) << u.err;
    }
    EXPECT_NE(RunStatus(svc).err.find("too large"), std::string::npos) << "the last case is one byte over the bound";

    // The largest status a real INI file gives: 2,100 slots of 499-character command lines.
    std::string large;
    for (int n = 0; n < 2100; ++n)
        large += std::to_string(n) + " ended:3 " + std::to_string(1000 + n) + " 12/16/2026 13:07:31 12 60000 " +
                 std::string(499, 'c') + "\n";
    replace([&] { WriteFile(path, large); });
    Status big = RunStatus(svc);
    EXPECT_EQ(big.exitCode, 0) << big.err;
    EXPECT_EQ(big.slots.size(), 2100u);
    svc.Run({"-k", "Demo"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(ServiceFaults, RemovalAndStartExcludeEachOther)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=1\nCheckProcess=0\n"
                           "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\n");
        svc.Run({"-i"});
        std::thread start([&] { svc.Run({"-r", "Demo"}); });
        svc.Run({"-u"});
        start.join();
        // Either the service was removed before it started, or it runs and is marked: a stop reaches it.
        svc.Run({"-k", "Demo"});
        EXPECT_TRUE(svc.NothingLeftRunning()) << "a service runs that no command can reach; the log:\n"
                                              << ReadFile(svc / "ORVNTService.log") << "events:\n"
                                              << ReadFile(svc / "events");
        EXPECT_FALSE(FileExists(svc / "services/demo/record")) << "removed once stopped";
    }
}

// The moment between a start's return and the service's first report, held open: a live service
// process that has not reported yet.
TEST(ServiceFaults, AServiceThatHasNotReportedYetIsStartingToRemovalAndToASecondStart)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=1\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\n");
    svc.Run({"-i"});
    const std::string folder = svc / "services/demo";
    ASSERT_TRUE(std::filesystem::create_directory(folder + "/run-1"));
    WriteFile(folder + "/current", "run-1\n");
    const int alive = open((folder + "/run-1.alive").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(alive, 0);
    ASSERT_EQ(flock(alive, LOCK_EX), 0);

    svc.NewMessages();
    svc.Run({"-r", "Demo"});
    const std::vector<std::string> started = svc.NewMessages();
    EXPECT_NE(std::find_if(started.begin(), started.end(),
                           [](const std::string& m) { return m.find("1056") != std::string::npos; }),
              started.end())
        << "a second start is refused";
    EXPECT_TRUE(svc.Starts(0).empty()) << "no second host";
    svc.Run({"-u"});
    EXPECT_TRUE(FileExists(folder + "/record")) << "the folder stays under the starting service";
    EXPECT_TRUE(FileExists(folder + "/deleted")) << "and is marked";

    close(alive);
    svc.Run({"-k", "Demo"});
    EXPECT_FALSE(FileExists(folder + "/record")) << "removed once the process is gone";
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(ServiceFaults, ARelativeProgramPathIsFoundBesideTheServicesProgram)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=1\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=bin/tool started\nPauseStart=0\n");
    std::filesystem::create_directory(svc / "bin");
    WriteFile(svc / "bin/tool", "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/../marker\"\nexec sleep 600\n");
    std::filesystem::permissions(svc / "bin/tool", std::filesystem::perms::owner_all);
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(svc / "marker") == "started\n"; })) << "the service runs in /";
    svc.Run({"-k", "Demo"});
    svc.Run({"-u"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(ServiceFaults, AMissingSystemRootIsAnEmptyDatabase)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=0\n");
    const std::string absolute = std::getenv("ORVNT_ROOT");
    const std::vector<std::vector<std::string>> commands = {{"-k", "Demo"}, {"-b", "1"}, {"-b"}, {"-r", "Demo"}, {"-u"}};
    auto messagesWithRoot = [&](const std::string& root) {
        setenv("ORVNT_ROOT", root.c_str(), 1);
        svc.NewMessages();
        for (const auto& args : commands)
            svc.Run(args);
        setenv("ORVNT_ROOT", absolute.c_str(), 1);
        return svc.NewMessages();
    };
    std::filesystem::create_directories(svc / "empty/services");
    const std::vector<std::string> empty = messagesWithRoot(svc / "empty");
    EXPECT_EQ(messagesWithRoot(svc / "missing"), empty) << "as for a service that does not exist";
    EXPECT_FALSE(FileExists(svc / "missing")) << "nothing but an install creates the root";
    for (const std::string& message : empty)
        EXPECT_EQ(message.find("OpenSCManager"), std::string::npos) << message;

    setenv("ORVNT_ROOT", (svc / "no/such/root").c_str(), 1);
    svc.Run({"-i"});
    setenv("ORVNT_ROOT", absolute.c_str(), 1);
    const std::vector<std::string> install = svc.NewMessages();
    ASSERT_EQ(install.size(), 1u);
    EXPECT_EQ(install[0].rfind("Failed to create service Demo, error code = 3, ", 0), 0u) << install[0];
}

TEST(ServiceFaults, AReadOnlySystemRootStillLetsRootStopTheService)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to remount";
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=1\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_TRUE(svc.WaitForStarts(1));
    const std::string services = svc / "services";
    if (RunProgram("/bin/mount", {"--bind", services, services}, "/") != 0 ||
        RunProgram("/bin/mount", {"-o", "remount,bind,ro", services, services}, "/") != 0) {
        RunProgram("/bin/umount", {services}, "/");
        svc.Run({"-k", "Demo"});
        GTEST_SKIP() << "this machine cannot remount";
    }
    svc.Run({"-k", "Demo"});
    EXPECT_TRUE(WaitUntil([&] { return svc.NothingLeftRunning(); })) << "the stop reached the service";
    const std::vector<std::string> messages = svc.NewMessages();
    for (const std::string& message : messages)
        EXPECT_EQ(message.find("OpenSCManager failed"), std::string::npos) << message;
    RunProgram("/bin/umount", {services}, "/");
    svc.Run({"-u"});
}

TEST(ServiceFaults, AServiceUnderAnAccountWritesItsOwnEntries)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root starts a service under another account";
    ServiceFixture svc("[Settings]\nServiceName=Demo\nAccountUsername=nobody\nProcCount=1\n"
                       "[Process0]\nCommandLine=/nonexistent/program\n");
    svc.Run({"-i"});  // root sets the log up
    svc.Run({"-r", "Demo"});
    ASSERT_EQ(svc.State("Demo"), SERVICE_RUNNING) << ReadFile(svc / "ORVNTService.log");
    EXPECT_TRUE(WaitUntil([&] {
        return ReadFile(svc / "ORVNTService.log").find("Failed to start program '/nonexistent/program'") !=
               std::string::npos;
    })) << "the service's own entry reached the log:\n"
        << ReadFile(svc / "ORVNTService.log");
    svc.Run({"-k", "Demo"});
    svc.Run({"-u"});
}

namespace {
// Runs body in a child process as the user nobody (the service's account in these cases); its result
// is the child's exit status.
int AsNobody(const std::function<int()>& body) { return InChildAs(65534, body); }

std::string CurrentInstance(const ServiceFixture& svc, const std::string& service)
{
    std::string name = ReadFile(svc / ("services/" + service + "/current"));
    name.erase(name.find_last_not_of("\r\n") + 1);
    return svc / ("services/" + service + "/" + name);
}
}  // namespace

TEST(ServiceFaults, TheAccountCannotRedirectWhatRootsCommandsActOn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root starts a service under another account";
    ServiceFixture svc("[Settings]\nServiceName=Demo\nAccountUsername=nobody\nProcCount=1\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=sleep 600\nPauseStart=0\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_EQ(svc.State("Demo"), SERVICE_RUNNING);
    const std::string current = svc / "services/demo/current";
    const int wrote = AsNobody([&] {
        std::FILE* f = std::fopen(current.c_str(), "w");
        return f != nullptr && std::fputs(".\n", f) >= 0 && std::fclose(f) == 0 ? 0 : 1;
    });
    EXPECT_NE(wrote, 0) << "the account changed which instance is current";
    EXPECT_EQ(AsNobody([&] { return std::ifstream(current).good() ? 0 : 1; }), 0) << "but it may read it";
    Status s = RunStatus(svc, {"-s"}, 65534);
    EXPECT_EQ(s.exitCode, 0) << "the account asks its own service's status: " << s.err;

    svc.Run({"-k", "Demo"});
    EXPECT_NE(svc.State("Demo"), static_cast<DWORD>(SERVICE_RUNNING));
    EXPECT_TRUE(svc.NothingLeftRunning()) << ReadFile(svc / "ORVNTService.log");
    svc.Run({"-u"});
}

TEST(ServiceFaults, ALockTheAccountHoldsAfterTheHostDiedDoesNotReadAsRunning)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root starts a service under another account";
    ServiceFixture svc("[Settings]\nServiceName=Demo\nAccountUsername=nobody\nProcCount=1\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=sleep 600\nPauseStart=0\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_EQ(svc.State("Demo"), SERVICE_RUNNING);
    const std::string lock = CurrentInstance(svc, "demo") + "/lock";
    const pid_t host = ServiceHostPid();
    ASSERT_NE(host, 0);

    // As the account: end the host and take its lock, and keep it.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0 || kill(host, SIGKILL) != 0)
            _exit(1);
        const int fd = open(lock.c_str(), O_RDONLY);
        while (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0)
            usleep(1000);
        (void)!write(ready[1], "L", 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);

    // Not running, whatever lock the account holds; the slot's process it left runs on unsupervised.
    Status s = RunStatus(svc);
    EXPECT_EQ(s.exitCode, 4) << s.out << s.err;
    EXPECT_EQ(s.out, "Demo host-dead 1\n");
    EXPECT_EQ(svc.Run({"-r", "Demo"}), 0);
    EXPECT_EQ(svc.State("Demo"), SERVICE_RUNNING) << "a new host runs:\n" << ReadFile(svc / "ORVNTService.log");
    EXPECT_EQ(ReadFile(svc / "ORVNTService.log").find("1056"), std::string::npos);

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    svc.Run({"-k", "Demo"});
    EXPECT_TRUE(svc.NothingLeftRunning());
    svc.Run({"-u"});
}

TEST(ServiceFaults, ABounceOfAllDuringStartUpLeavesOneCopyPerSlot)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=3\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=300\nPauseEnd=100\n"
                       "[Process1]\nCommandLine=$STANDIN(1)\nPauseStart=300\nPauseEnd=100\n"
                       "[Process2]\nCommandLine=$STANDIN(2)\nPauseStart=300\nPauseEnd=100\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_TRUE(svc.WaitForStarts(1));
    svc.Run({"-b", "127"});  // while the service is still starting slots 1 and 2
    auto alive = [&](int slot) {
        int n = 0;
        for (pid_t pid : svc.Starts(slot))
            n += ProcessAlive(pid) ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(WaitUntil([&] { return alive(0) >= 1 && alive(1) >= 1 && alive(2) >= 1; }));
    // The start-up, then the bounce of all: six starts in all.
    ASSERT_TRUE(WaitUntil([&] { return svc.Starts(0).size() + svc.Starts(1).size() + svc.Starts(2).size() == 6; }));
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_EQ(alive(slot), 1) << "slot " << slot;
    svc.Run({"-k", "Demo"});
    svc.Run({"-u"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

// A command line of 4,000 bytes (a long shell line) runs whole, not cut where a fixed buffer ended.
TEST(ServiceFaults, ALongCommandLineRunsWhole)
{
    const std::string text = std::string(3900, 'x') + "-end";
    ServiceFixture svc("[Settings]\nServiceName=Long\nProcCount=1\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=sh -c \"echo " + text + " > $ROOT/long.out; echo start 0 $$ >> $ROOT/events; "
                       "exec sleep 1000\"\nPauseStart=0\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Long"});
    ASSERT_TRUE(svc.WaitForStarts(1)) << ReadFile(svc / "ORVNTService.log");
    EXPECT_EQ(ReadFile(svc / "long.out"), text + "\n");
    svc.Run({"-k", "Long"});
    svc.Run({"-u"});
}
