// Starts read one snapshot of the INI file: a file rewritten or emptied while 500 slots start never
// gives a slot half of a value, nor a start from an empty file.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include "service_run/host.h"
#include "settings/ini_snapshot.h"
#include "support/files.h"
#include "support/host_fixture.h"
#include "support/wait_until.h"

namespace {
constexpr int kSlots = 500;

std::string Ini(const std::string& prefix)
{
    std::string ini = "[Settings]\nProcCount=" + std::to_string(kSlots) + "\nCheckProcess=0\n";
    for (int n = 0; n < kSlots; ++n)
        ini += "[Process" + std::to_string(n) + "]\nCommandLine=sleep " + prefix + std::to_string(100000 + n) +
               "\nPauseStart=0\nPauseEnd=0\n";
    return ini;
}

// A process may end while it is read: its command line is then empty.
std::string CommandLineOf(pid_t pid)
{
    std::string words;
    const int fd = open(("/proc/" + std::to_string(pid) + "/cmdline").c_str(), O_RDONLY);
    char buffer[4096];
    for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;)
        words.append(buffer, static_cast<size_t>(got));
    if (fd >= 0)
        close(fd);
    for (char& c : words)
        if (c == '\0')
            c = ' ';
    return words;
}

// How many processes run a command line that begins with prefix.
int Running(const std::string& prefix)
{
    int count = 0;
    DIR* proc = opendir("/proc");
    while (dirent* e = proc ? readdir(proc) : nullptr)
        if (e->d_name[0] >= '0' && e->d_name[0] <= '9' && CommandLineOf(std::atoi(e->d_name)).rfind(prefix, 0) == 0)
            ++count;
    if (proc)
        closedir(proc);
    return count;
}

// Rewrites the file in place, a few bytes at a time, as an editor that truncates and writes does.
void RewriteInPlace(const std::string& path, const std::string& text)
{
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    for (size_t at = 0; at < text.size(); at += 512) {
        (void)!write(fd, text.data() + at, std::min<size_t>(512, text.size() - at));
        usleep(200);
    }
    close(fd);
}

// Every slot runs one whole command line of the old file or of the new one, or none at all.
void ExpectWholeCommandLines(Supervision& supervision, const char* old, const char* now)
{
    for (int n = 0; n < kSlots; ++n) {
        const SlotView slot = supervision.View(n);
        if (!slot.hasProcess)
            continue;
        const std::string line = CommandLineOf(static_cast<pid_t>(slot.pid));
        const std::string tail = std::to_string(100000 + n) + " ";
        EXPECT_TRUE(line == "sleep " + std::string(old) + tail || line == "sleep " + std::string(now) + tail)
            << n << ": '" << line << "'";
    }
}
}  // namespace

TEST(IniSnapshot, AFileRewrittenInPlaceWhile500SlotsStartGivesEverySlotOneWholeValue)
{
    HostFixture host(Ini("89"));
    Supervision& supervision = host.state.supervision;
    std::future<void> start = std::async(std::launch::async, [&] { supervision.StartAll(false); });
    ASSERT_TRUE(WaitUntil([&] { return Running("sleep 89") > 0; }));
    RewriteInPlace(host.IniPath(), Ini("77"));
    start.get();
    ExpectWholeCommandLines(supervision, "89", "77");
}

TEST(IniSnapshot, AFileEmptiedWhile500SlotsStartNeitherStartsFromItNorFillsTheLog)
{
    HostFixture host(Ini("66"));
    Supervision& supervision = host.state.supervision;
    std::future<void> start = std::async(std::launch::async, [&] { supervision.StartAll(false); });
    ASSERT_TRUE(WaitUntil([&] { return Running("sleep 66") > 0; }));
    close(open(host.IniPath().c_str(), O_WRONLY | O_TRUNC));
    start.get();
    ExpectWholeCommandLines(supervision, "66", "66");
    EXPECT_EQ(Running("sleep 66"), kSlots) << "the start had read the file before it was emptied";
    EXPECT_EQ(host.Log(), "");
    // A bounce now reads the empty file, says so once, and starts nothing from it.
    supervision.Bounce(0);
    supervision.Bounce(1);
    supervision.View(0);
    ASSERT_TRUE(WaitUntil([&] { return supervision.View(1).ended; }, std::chrono::seconds(30)));
    EXPECT_EQ(LogMessages(host.Log()),
              (std::vector<std::string>{"No process is started while the INI file '" + host.IniPath() +
                                        "' was empty each of the 5 times it was read; the next start, bounce or "
                                        "restart reads it again"}));
}

TEST(IniSnapshot, AFileJustWrittenIsReadOnceItHasSettledAndValuesAreWhole)
{
    HostFixture host("[Settings]\nProcCount=0\n");
    const std::string value(4000, 'v');
    host.SetIni("[Process0]\nCommandLine=" + value + "\n");
    const IniSnapshot ini = IniSnapshot::Take(host.IniPath());
    EXPECT_EQ(ini.reading(), IniSnapshot::Reading::Whole);
    EXPECT_EQ(ProcessKey(ini, 0, "CommandLine", ""), value);
    EXPECT_EQ(ProcessKey(ini, 0, "WorkingDir", "def"), "def");
    EXPECT_EQ(IniSnapshot::Take(host.IniPath() + ".none").reading(), IniSnapshot::Reading::Missing);
}

TEST(IniSnapshot, APromptRestartDuringAStartsPauseReadsAfreshAndTheStartKeepsItsOwn)
{
    ManualClock clock;
    const std::string before = "[Settings]\nProcCount=2\nCheckProcess=0\n"
                               "[Process0]\nCommandLine=sh -c \"exit 1\"\nPauseStart=5000\nRestart=Yes\nRestartDelay=100\n"
                               "[Process1]\nCommandLine=sleep 88101\nPauseStart=0\n";
    HostFixture host(before, &clock);
    Supervision& supervision = host.state.supervision;
    std::future<void> start = std::async(std::launch::async, [&] { supervision.StartAll(false); });
    ASSERT_TRUE(WaitUntil([&] { return supervision.View(0).phase == SlotPhase::RestartDue; }));
    host.SetIni(before.substr(0, before.rfind("sleep")) + "sleep 88202\nPauseStart=0\n");
    clock.Advance(100);  // the restart is due, inside slot 0's pause
    ASSERT_TRUE(WaitUntil([&] { return host.Log().find("Restarted process 0") != std::string::npos; })) << host.Log();
    clock.Advance(5000);  // the pause is over: the start goes on to slot 1
    start.get();
    EXPECT_EQ(CommandLineOf(static_cast<pid_t>(supervision.View(1).pid)), "sleep 88101 ")
        << "the start reads the file as it was when the start began";
}
