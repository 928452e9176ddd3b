// Starting processes: LaunchProcess against a bare posix_spawn loop; the whole service's start of 100
// and 1,000 slots, from its start command to all of them running (and from its stop command to all of
// them gone), against s6-svscan starting (and stopping) the same
// programs from a scan folder; and the memory each supervisor holds. Prints figures and ratios from one
// run. s6 is Debian's package of that name: without it its lines are skipped.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "service_bench_support.h"

#include "service_run/host.h"
#include "log/log.h"
#include "supervision/stop_signal.h"
#include "winapi/process/process.h"

extern char** environ;

namespace {
constexpr int kProcesses = 100;
// What the started programs sleep: each run has its own figure, by which its processes are counted.
constexpr const char* kLaunchMark = "86397";
constexpr const char* kServiceMark = "86398";
constexpr const char* kS6Mark = "86399";

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void EndAll(std::vector<pid_t>& pids)
{
    for (pid_t pid : pids)
        kill(pid, SIGKILL);
    for (pid_t pid : pids)
        waitpid(pid, nullptr, 0);
    pids.clear();
}

double SpawnLoop(const std::string& program)
{
    std::vector<pid_t> pids;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kProcesses; ++i) {
        pid_t pid = 0;
        char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>(kLaunchMark), nullptr};
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) == 0)
            pids.push_back(pid);
    }
    const double elapsed = Seconds(std::chrono::steady_clock::now() - start);
    EndAll(pids);
    return elapsed;
}

// The floor for ends made one after another: count bare processes, each asked to quit (SIGTERM to its
// group) and waited for before the next, highest first, with nothing else done.
double SequentialEndFloor(const std::string& program, int count)
{
    std::vector<pid_t> pids;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    for (int i = 0; i < count; ++i) {
        pid_t pid = 0;
        char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>(kLaunchMark), nullptr};
        if (posix_spawn(&pid, program.c_str(), nullptr, &attributes, argv, environ) == 0)
            pids.push_back(pid);
    }
    posix_spawnattr_destroy(&attributes);
    const auto start = std::chrono::steady_clock::now();
    for (auto it = pids.rbegin(); it != pids.rend(); ++it) {
        kill(-*it, SIGTERM);
        waitpid(*it, nullptr, 0);
    }
    return Seconds(std::chrono::steady_clock::now() - start);
}

void WriteIni(const std::string& path, int count, const std::string& commandLine, const char* name = nullptr)
{
    std::ofstream ini(path, std::ios::trunc);
    ini << "[Settings]\n";
    if (name)
        ini << "ServiceName=" << name << "\n";
    ini << "ProcCount=" << count << "\nCheckProcess=60\n";
    for (int n = 0; n < count; ++n)
        ini << "[Process" << n << "]\nCommandLine=" << commandLine << "\nPauseStart=0\nRestart=Y\n";  // PauseEnd 100
}

// A host supervising the bench's INI file, as the service's start sets it up.
std::unique_ptr<Host> BenchHost(const char* folder)
{
    auto host = std::make_unique<Host>();
    host->paths = {std::string(folder) + "/ORVNTService", std::string(folder) + "/ORVNTService.ini",
                   std::string(folder) + "/ORVNTService.log"};
    SetLogPath(host->paths.logPath);
    host->settings = ReadSettings(host->paths.iniPath);
    host->supervision.Start(host->settings.procCount);
    return host;
}

// Every slot started as the service's start starts them (one run: no slot pauses); the processes are
// killed afterwards, outside the figure.
double LaunchLoop(const char* folder)
{
    std::unique_ptr<Host> host = BenchHost(folder);
    const auto start = std::chrono::steady_clock::now();
    host->supervision.StartAll(false);
    const double elapsed = Seconds(std::chrono::steady_clock::now() - start);
    for (int n = kProcesses - 1; n >= 0; --n)
        kill(static_cast<pid_t>(host->supervision.View(n).pid), SIGKILL);
    host->supervision.Stop();
    return elapsed;
}

// Waits until count programs sleeping for mark run, one scan of /proc per poll; the seconds from start,
// or -1 after a minute. The polls are spaced by twice a scan's length, so that the bench takes at most a
// third of a processor from the supervisors it measures.
double UntilRunning(const char* mark, int count, std::chrono::steady_clock::time_point start)
{
    const auto deadline = start + std::chrono::seconds(60);
    for (;;) {
        const auto scan = std::chrono::steady_clock::now();
        if (CountSleeping(mark) >= count)
            return Seconds(std::chrono::steady_clock::now() - start);
        const auto scanned = std::chrono::steady_clock::now();
        if (scanned > deadline)
            return -1;
        std::this_thread::sleep_for(std::max<std::chrono::steady_clock::duration>(2 * (scanned - scan),
                                                                                 std::chrono::milliseconds(2)));
    }
}

struct StartFigures {
    double seconds = -1;
    long pssKiB = -1;
    double stopSeconds = -1;  // from the stop command to every process gone
};

// The real program as a service: from its start command to count processes running.
StartFigures ServiceStart(const std::string& folder, int count)
{
    const std::string exe = folder + "/ORVNTService";
    std::filesystem::copy_file(ORVNT_SERVICE_BINARY, exe, std::filesystem::copy_options::overwrite_existing);
    WriteIni(folder + "/ORVNTService.ini", count, std::string("sleep ") + kServiceMark, "StartBench");
    RunCommand(exe, "-i");
    StartFigures figures;
    const auto start = std::chrono::steady_clock::now();
    RunCommand(exe, "-r StartBench");
    figures.seconds = UntilRunning(kServiceMark, count, start);
    figures.pssKiB = PssKiB(PidOf(exe));
    const auto stop = std::chrono::steady_clock::now();
    RunCommand(exe, "-k StartBench");  // returns once the service has stopped
    figures.stopSeconds = Seconds(std::chrono::steady_clock::now() - stop);
    RunCommand(exe, "-u");
    KillSleeping(kServiceMark);
    return figures;
}

// s6-svscan on a scan folder of count services, each a shell that runs the program in its place.
StartFigures S6Start(const std::string& folder, int count)
{
    const std::string scan = folder + "/s6-scan";
    for (int n = 0; n < count; ++n) {
        const std::string dir = scan + "/bench" + std::to_string(n);
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/run") << "#!/bin/sh\nexec sleep " << kS6Mark << "\n";
        chmod((dir + "/run").c_str(), 0755);
    }
    StartFigures figures;
    const auto start = std::chrono::steady_clock::now();
    pid_t svscan = 0;
    // Its default allows 500 services.
    const std::string most = "-c" + std::to_string(count + 10);
    char* argv[] = {const_cast<char*>("s6-svscan"), const_cast<char*>(most.c_str()), const_cast<char*>(scan.c_str()), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    const int rc = posix_spawnp(&svscan, "s6-svscan", nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        return figures;
    figures.seconds = UntilRunning(kS6Mark, count, start);
    const std::vector<pid_t> supervisors = ChildrenOf(svscan);
    figures.pssKiB = PssKiB(std::to_string(svscan));
    for (pid_t pid : supervisors)
        figures.pssKiB += PssKiB(std::to_string(pid));
    const auto stop = std::chrono::steady_clock::now();
    std::system(("s6-svscanctl -t " + scan + " >/dev/null 2>&1").c_str());
    waitpid(svscan, nullptr, 0);
    while (CountSleeping(kS6Mark) > 0 && std::chrono::steady_clock::now() - stop < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    figures.stopSeconds = Seconds(std::chrono::steady_clock::now() - stop);
    for (pid_t pid : supervisors)
        kill(pid, SIGKILL);
    KillSleeping(kS6Mark);
    std::filesystem::remove_all(scan);
    return figures;
}

bool Installed(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The real program as a service supervising kProcesses processes, each with prompt restart: its memory,
// and whether it wakes while it has nothing to do (its threads' context switches over two seconds).
void MeasureIdleService(const std::string& folder)
{
    std::string exe = folder + "/ORVNTService";
    std::filesystem::copy_file(ORVNT_SERVICE_BINARY, exe, std::filesystem::copy_options::overwrite_existing);
    {
        std::ofstream ini(folder + "/ORVNTService.ini", std::ios::trunc);
        ini << "[Settings]\nServiceName=BenchService\nProcCount=" << kProcesses << "\nCheckProcess=60\n";
        for (int n = 0; n < kProcesses; ++n)
            ini << "[Process" << n << "]\nCommandLine=sleep 1000\nPauseStart=0\nPauseEnd=0\nRestart=Yes\nRestartDelay=1\n";
    }
    RunCommand(exe, "-i");
    RunCommand(exe, "-r BenchService");
    std::string pid = PidOf(exe);
    sleep(1);  // let it start every process
    long before = ContextSwitches(pid);
    sleep(2);
    long idle = ContextSwitches(pid) - before;
    std::printf("ORVNTService supervising %d processes with RestartDelay: PSS %ld KiB (target under 3072 KiB), "
                "%ld context switches in 2 s idle\n",
                kProcesses, PssKiB(pid), idle);
    RunCommand(exe, "-k BenchService");
    RunCommand(exe, "-u");
}
}  // namespace

int main()
{
    char folder[] = "/tmp/orvnt-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    setenv("ORVNT_ROOT", folder, 1);
    // As the service does: 1,000 slots hold more descriptors than a default soft limit.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    WriteIni(std::string(folder) + "/ORVNTService.ini", kProcesses, std::string("sleep ") + kLaunchMark);

    const std::string sleepPath = "/usr/bin/sleep";
    SpawnLoop(sleepPath);  // warm the page cache for both
    LaunchLoop(folder);
    const double spawn = SpawnLoop(sleepPath);
    const double launch = LaunchLoop(folder);
    std::printf("start %d processes: the service's start of them %.1f ms, posix_spawn loop %.1f ms, ratio %.2fx (target at most 1.3x)\n",
                kProcesses, launch * 1000, spawn * 1000, launch / spawn);

    {
        std::unique_ptr<Host> host = BenchHost(folder);
        host->supervision.StartAll(false);
        std::printf("supervising %d processes in the bench: PSS %ld KiB (target under 3072 KiB)\n", kProcesses, PssKiB());
        for (int n = kProcesses - 1; n >= 0; --n)
            kill(static_cast<pid_t>(host->supervision.View(n).pid), SIGKILL);
    }
    TerminateOrphans();

    const bool s6 = Installed("s6-svscan");
    if (!s6)
        std::printf("s6-svscan is not installed (Debian package s6): its lines are skipped\n");
    // Ours creates the processes in slot order; s6-svscan starts its services at once.
    for (int count : {100, 1000}) {
        const StartFigures ours = ServiceStart(folder, count);
        StartFigures theirs;
        std::printf("start %d slots: ORVNTService -r %.3f s, PSS %ld KiB", count, ours.seconds, ours.pssKiB);
        if (s6) {
            theirs = S6Start(folder, count);
            std::printf("; s6-svscan %.3f s, PSS %ld KiB (s6-svscan and every s6-supervise); ours / s6 %.2fx "
                        "(target at most 1.0x)",
                        theirs.seconds, theirs.pssKiB, ours.seconds / theirs.seconds);
        }
        // Programs that end at the quit request, PauseEnd 100: the grace ends with each program.
        const double floor = SequentialEndFloor("/usr/bin/sleep", count);
        std::printf("\nstop %d slots: ORVNTService -k %.3f s%s; bare kill and wait one after another %.3f s, ours / that "
                    "%.2fx",
                    count, ours.stopSeconds, count == 1000 ? " (target at most 0.15 s)" : "", floor,
                    ours.stopSeconds / floor);
        if (s6)
            std::printf("; s6-svscanctl -t %.3f s; ours / s6 %.2fx (target at most 5x)", theirs.stopSeconds,
                        ours.stopSeconds / theirs.stopSeconds);
        std::printf("\n");
    }
    MeasureIdleService(folder);
    std::string cleanup = std::string("rm -rf ") + folder;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
