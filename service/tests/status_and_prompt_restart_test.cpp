// The real program as a service: the status command (-s) and prompt restart (RestartDelay). The same
// cases run on Linux and on Windows.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <atomic>
#include <regex>
#include <thread>

#include "support/files.h"
#include "support/service_fixture.h"
#include "support/status_output.h"
#include "support/wait_until.h"

namespace {
bool IsLogTime(const SlotLine& l)
{
    static const std::regex date(R"(\d\d/\d\d/\d{4})"), time(R"(\d\d:\d\d:\d\d)");
    return std::regex_match(l.date, date) && std::regex_match(l.time, time);
}
}  // namespace

TEST(StatusCommand, ShowsRunningEndedAndNeverStartedSlotsWithoutALogEntry)
{
    // Slot 1 ends at once; its PauseStart keeps slot 2 waiting.
    ServiceFixture svc("[Settings]\nServiceName=Status\nProcCount=3\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\nPauseEnd=500\n"
                       "[Process1]\nCommandLine=$QUICK(1)\nPauseStart=60000\n"
                       "[Process2]\nCommandLine=never started 600\n");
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
    EXPECT_NE(s.slots[0].command.find("events"), std::string::npos) << s.slots[0].command;
    EXPECT_TRUE(IsLogTime(s.slots[1]));
    EXPECT_NE(s.slots[1].command.find("events"), std::string::npos) << s.slots[1].command;
    EXPECT_EQ(s.out.substr(s.out.find("\n2 ")), "\n2 never-started - - - 0 - never started 600\n");

    // Any case, the '/' form and the service's name given: the same answer. More arguments take the
    // service's start path, which from a console ends at once, with an entry saying it did nothing.
    for (std::vector<std::string> args : {std::vector<std::string>{"-S"}, {"/s"}, {"-s", "STATUS"}}) {
        Status again = RunStatus(svc, args);
        EXPECT_EQ(again.exitCode, 0);
        EXPECT_EQ(again.out.substr(again.out.find('\n')), s.out.substr(s.out.find('\n')));
    }
    Status startPath = RunStatus(svc, {"-s", "Status", "more"});
    EXPECT_EQ(startPath.exitCode, 2) << "not a command";
    EXPECT_EQ(startPath.out, "");
    const std::vector<std::string> messages = svc.NewMessages();
    ASSERT_EQ(messages.size(), 1u) << "the status command writes no log entry";
    EXPECT_EQ(messages[0].rfind("'-s Status more' is not a command; nothing is done.", 0), 0u) << messages[0];

    Status empty = RunStatus(svc, {"-s", ""});
    EXPECT_EQ(empty.exitCode, 1) << "an empty name is no name, not the INI file's service";
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "The service name is empty.\n");

#if !defined(_WIN32)
    // A full standard output: a failure with the reason, not a silent exit code.
    ProgramOutput full;
    EXPECT_EQ(RunProgramCapturing(-1, "/bin/sh", {"-c", "exec \"$0\" -s >/dev/full", svc / "ORVNTService"},
                                  svc / "", full), 1);
    EXPECT_EQ(full.err, "Status: the status could not be written: No space left on device\n");

    if (geteuid() == 0) {
        Status other = RunStatus(svc, {"-s"}, 65534);
        EXPECT_EQ(other.exitCode, 1) << "neither root nor the service's account";
        EXPECT_EQ(other.out, "");
        EXPECT_NE(other.err.find("Status: "), std::string::npos) << other.err;
    }
#endif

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
    EXPECT_TRUE(WaitUntil([&] { return svc.Starts(5).size() >= 2; })) << "the last new process noted its start";
    Status after = RunStatus(svc);
    for (const SlotLine& l : after.slots)
        EXPECT_EQ(l.restarts, "1") << after.out;
    svc.Run({"-k", "Torn"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(PromptRestart, ABounceAndAStopCancelThePendingRestart)
{
    ServiceFixture svc("[Settings]\nServiceName=Cancel\nProcCount=1\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$QUICK(0)\nPauseStart=0\nRestart=Yes\nRestartDelay=60000\n");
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
    // The bounce's process ends at once too: a fresh back-off, not the doubled delay. (What -s reads
    // may lag the bounce by a publication: the wait is for the bounced process's end.)
    ASSERT_TRUE(WaitUntil([&] {
        s = RunStatus(svc);
        return s.slots.size() == 1 && s.slots[0].restarts == "1" && s.slots[0].state.rfind("ended", 0) == 0;
    })) << s.out;
    EXPECT_EQ(s.slots[0].delay, "60000");
    EXPECT_EQ(s.slots[0].restarts, "1");
    svc.Run({"-k", "Cancel"});
    EXPECT_TRUE(svc.NothingLeftRunning());
    EXPECT_EQ(svc.Starts(0).size(), 2u);
}

TEST(PromptRestart, ARestartSwitchedOffAfterTheEndDoesNotHappen)
{
    const std::string ini = "[Settings]\nServiceName=Switched\nProcCount=1\nCheckProcess=0\n"
                            "[Process0]\nCommandLine=$QUICK(0)\nPauseStart=0\nRestart=Yes\nRestartDelay=";
    ServiceFixture svc(ini + "3000\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Switched"});
    Status s;
    ASSERT_TRUE(WaitUntil([&] {
        s = RunStatus(svc);
        return s.slots.size() == 1 && s.slots[0].delay == "3000";
    })) << s.out;
    // The same INI file, with prompt restart switched off, as an administrator would edit it.
    const std::string edited = ReadFile(svc / "ORVNTService.ini");
    WriteFile(svc / "ORVNTService.ini", edited.substr(0, edited.rfind("RestartDelay=")) + "RestartDelay=0\r\n");
    ASSERT_TRUE(WaitUntil([&] {
        s = RunStatus(svc);
        return s.slots.size() == 1 && s.slots[0].delay == "-";
    }, std::chrono::seconds(30))) << "the pending restart is cancelled when it falls due: " << s.out;
    EXPECT_EQ(s.slots[0].state, "ended:3");
    EXPECT_EQ(svc.Starts(0).size(), 1u) << "and the process is not started again";
    svc.Run({"-k", "Switched"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(PromptRestart, ARestartDueWhileTheIniFileIsEmptyIsPutOffNotDropped)
{
    ServiceFixture svc("[Settings]\nServiceName=Emptied\nProcCount=1\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$QUICK(0)\nPauseStart=0\nRestart=Yes\nRestartDelay=3000\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Emptied"});
    Status s;
    ASSERT_TRUE(WaitUntil([&] {
        s = RunStatus(svc);
        return s.slots.size() == 1 && s.slots[0].delay == "3000";
    })) << s.out;
    // As an editor saving it: for a moment the file is empty.
    const std::string ini = ReadFile(svc / "ORVNTService.ini");
    WriteFile(svc / "ORVNTService.ini", "");
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(svc / "ORVNTService.log").find("Restart of process 0 put off") != std::string::npos; },
                          std::chrono::seconds(30)))
        << ReadFile(svc / "ORVNTService.log");
    WriteFile(svc / "ORVNTService.ini", ini);
    EXPECT_TRUE(svc.WaitForStarts(2)) << "the restart happens once the file can be read again";
    svc.Run({"-k", "Emptied"});
    EXPECT_TRUE(svc.NothingLeftRunning());
    const std::string log = ReadFile(svc / "ORVNTService.log");
    EXPECT_EQ(log.find("put off"), log.rfind("put off")) << "one entry for the whole outage:\n" << log;
}

TEST(PromptRestart, AnEndIsNoticedBeyondTheSixtyFourObjectsOneWaitCanTake)
{
    // 69 processes that keep running, then one that ends at once: its end is noticed by the watcher
    // alone (no periodic check), past the 64th object.
    std::string ini = "[Settings]\nServiceName=Many\nProcCount=70\nCheckProcess=0\n";
    for (int n = 0; n < 70; ++n)
        ini += "[Process" + std::to_string(n) + "]\nCommandLine=$" + (n < 69 ? "STANDIN" : "QUICK") + "(" +
               std::to_string(n) + ")\nPauseStart=0\nPauseEnd=0\n" + (n == 69 ? "Restart=Yes\nRestartDelay=100\n" : "");
    ServiceFixture svc(ini);
    svc.Run({"-i"});
    svc.Run({"-r", "Many"});
    EXPECT_TRUE(WaitUntil([&] { return svc.Starts(69).size() >= 3; }, std::chrono::seconds(60)))
        << "restarted " << svc.Starts(69).size() << " times";
    EXPECT_EQ(svc.Starts(68).size(), 1u);
    svc.Run({"-k", "Many"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}
