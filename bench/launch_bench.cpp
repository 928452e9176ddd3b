// Starting processes through the supervisor against a bare posix_spawn loop, and the memory the
// supervising process holds with 100 processes running. Prints figures and ratios from one run.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "service_bench_support.h"

#include "host.h"
#include "stop_signal.h"
#include "log.h"
#include "winapi/process/process.h"
#include "supervisor.h"
#include "winapi/kernel/thread.h"

extern char** environ;

namespace {
constexpr int kProcesses = 100;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double SpawnLoop()
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kProcesses; ++i) {
        pid_t pid = 0;
        char* argv[] = {const_cast<char*>("true"), nullptr};
        if (posix_spawnp(&pid, "true", nullptr, nullptr, argv, environ) == 0)
            waitpid(pid, nullptr, 0);
    }
    return Seconds(std::chrono::steady_clock::now() - start);
}

void WriteIni(const std::string& path, const char* commandLine)
{
    std::ofstream ini(path, std::ios::trunc);
    ini << "[Settings]\nProcCount=" << kProcesses << "\nCheckProcess=60\n";
    for (int n = 0; n < kProcesses; ++n)
        ini << "[Process" << n << "]\nCommandLine=" << commandLine << "\nPauseStart=0\nPauseEnd=0\nRestart=Y\n";
}

double LaunchLoop(Host& host)
{
    auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < kProcesses; ++n)
        LaunchProcess(host, n);
    double elapsed = Seconds(std::chrono::steady_clock::now() - start);
    for (int n = 0; n < kProcesses; ++n) {
        DWORD code = STILL_ACTIVE;
        while (GetExitCodeProcess(host.table.Slot(n).hProcess, &code) && code == STILL_ACTIVE)
            usleep(1000);
    }
    return elapsed;
}

// The real program as a service supervising kProcesses processes, each with prompt restart: its memory,
// and whether it wakes while it has nothing to do (its threads' context switches over two seconds).
void MeasureRealService(const std::string& folder)
{
    std::string exe = folder + "/ORVNTService";
    std::filesystem::copy_file(ORVNT_SERVICE_BINARY, exe);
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
    Host host;
    host.paths = {std::string(folder) + "/ORVNTService", std::string(folder) + "/ORVNTService.ini",
                  std::string(folder) + "/ORVNTService.log"};
    WriteIni(host.paths.iniPath, "true");
    SetLogPath(host.paths.logPath);
    host.settings = ReadSettings(host.paths.iniPath);
    host.table.Create(host.settings.procCount);

    SpawnLoop();  // warm the page cache for both
    double spawn = SpawnLoop();
    double launch = LaunchLoop(host);
    std::printf("start %d processes: LaunchProcess %.1f ms, posix_spawn loop %.1f ms, ratio %.2fx\n", kProcesses,
                launch * 1000, spawn * 1000, launch / spawn);

    WriteIni(host.paths.iniPath, "sleep 1000");
    {
        Thread checker;
        checker.Start(&ProcessCheckThread, &host);
        for (int n = 0; n < kProcesses; ++n)
            LaunchProcess(host, n);
        std::printf("supervising %d processes: PSS %ld KiB (target under 3072 KiB)\n", kProcesses, PssKiB());
        RequestStop();
        for (int n = kProcesses - 1; n >= 0; --n)
            TerminateProcess(host.table.Slot(n).hProcess, 0);
    }
    host.table.Release();
    TerminateOrphans();
    MeasureRealService(folder);
    std::string cleanup = std::string("rm -rf ") + folder;
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
