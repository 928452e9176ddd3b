// A supervised program writing 1 GiB of text lines (cat of a cached file) through the real service's
// output capture, against the same program writing straight to a file in the same folder and against
// a tee relay (the program's output piped into tee, which writes the file); the service's CPU time per
// MiB; and, with 100 captured programs idle, the service's context switches and its PSS. Prints the
// figures of one run.
#include <spawn.h>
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
#include <thread>
#include <vector>

#include "service_bench_support.h"

extern char** environ;

namespace {
constexpr long long kBytes = 1LL << 30;
constexpr int kRounds = 7;
constexpr int kIdleSlots = 100;

// 1 GiB of numbered text lines, written once and so in the page cache for every round.
std::string MakeLines(const std::string& folder)
{
    const std::string path = folder + "/lines.txt";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block;
    char line[96];
    for (long long n = 0, written = 0; written < kBytes; ++n) {
        const int length = std::snprintf(line, sizeof line, "%012lld the engine's output, one line of text as it logs it\n", n);
        const long long room = kBytes - written;
        block.append(line, static_cast<size_t>(std::min<long long>(length, room)));
        written += std::min<long long>(length, room);
        if (block.size() >= (1u << 20)) {
            out << block;
            block.clear();
        }
    }
    out << block;
    return path;
}

enum class Way { Straight, Captured, Tee };

// The writer's shell line: it notes when it starts (the wall clock in ns) and becomes cat; every way is
// timed from there, so the service's own start does not count.
std::string ShellLine(const std::string& folder, const std::string& lines, Way way, const std::string& to = "")
{
    const std::string start = "date +%s%N > " + folder + "/started; ";
    switch (way) {
    case Way::Straight: return start + "exec cat " + lines + " > " + to;
    case Way::Tee: return start + "cat " + lines + " | tee " + to + " > /dev/null";
    case Way::Captured: break;
    }
    return start + "exec cat " + lines;
}

double SecondsSinceStart(const std::string& folder)
{
    std::ifstream in(folder + "/started");
    long long started = 0;
    in >> started;
    const long long now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return (now - started) / 1e9;
}

long long SizeOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// The process's user and system time in seconds.
double CpuSeconds(const std::string& pid)
{
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    std::getline(stat, line);
    std::string rest = line.substr(line.rfind(')') + 2);
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t space; (space = rest.find(' ', start)) != std::string::npos; start = space + 1)
        fields.push_back(rest.substr(start, space - start));
    if (fields.size() < 13)
        return -1;
    return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A writer run by this bench, straight or through tee: seconds until it has ended.
double Direct(const std::string& folder, const std::string& lines, const std::string& file, Way way)
{
    std::filesystem::remove(file);
    sync();  // the last round's dirty pages do not slow this one
    const std::string command = ShellLine(folder, lines, way, file);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    waitpid(pid, nullptr, 0);
    return SecondsSinceStart(folder);
}

// Seconds from the writer's start until the file holds every byte, and the service's CPU seconds.
std::pair<double, double> Captured(const std::string& exe, const std::string& folder, const std::string& file)
{
    std::filesystem::remove(file);
    sync();
    RunCommand(exe, "-r BenchCapture");
    const std::string pid = PidOf(exe);
    const double cpuBefore = CpuSeconds(pid);
    while (SizeOf(file) < kBytes)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    const double elapsed = SecondsSinceStart(folder);
    const double cpu = CpuSeconds(pid) - cpuBefore;
    RunCommand(exe, "-k BenchCapture");
    return {elapsed, cpu};
}

void WriteIni(const std::string& folder, const std::string& body, int slots)
{
    std::ofstream ini(folder + "/ORVNTService.ini", std::ios::trunc);
    ini << "[Settings]\nServiceName=BenchCapture\nProcCount=" << slots << "\nCheckProcess=0\n" << body;
}
}  // namespace

int main()
{
    char folder[] = "/var/tmp/orvnt-capture-bench-XXXXXX";  // a disk, not a memory file system
    if (mkdtemp(folder) == nullptr)
        return 1;
    setenv("ORVNT_ROOT", folder, 1);
    const std::string exe = std::string(folder) + "/ORVNTService", file = std::string(folder) + "/out.log";
    std::filesystem::copy_file(ORVNT_SERVICE_BINARY, exe);
    const std::string lines = MakeLines(folder);
    WriteIni(folder, "[Process0]\nCommandLine=sh -c \"" + ShellLine(folder, lines, Way::Captured) + "\"" +
                         "\nPauseStart=0\nPauseEnd=0\nOutputFile=" + file + "\n", 1);
    RunCommand(exe, "-i");

    // The page cache makes single runs vary widely here: the figure is the ratio of the medians.
    std::vector<double> directs, captures, tees;
    double cpuPerMiB = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        directs.push_back(Direct(folder, lines, file, Way::Straight));
        const auto [captured, cpu] = Captured(exe, folder, file);
        captures.push_back(captured);
        tees.push_back(Direct(folder, lines, file, Way::Tee));
        cpuPerMiB = std::min(cpuPerMiB, cpu * 1000 / 1024);
        std::printf("round %d: straight to the file %.2f s, through the capture %.2f s (service CPU %.2f s), "
                    "through tee %.2f s\n",
                    round + 1, directs.back(), captured, cpu, tees.back());
    }
    std::sort(directs.begin(), directs.end());
    std::sort(captures.begin(), captures.end());
    std::sort(tees.begin(), tees.end());
    const double direct = directs[kRounds / 2], captured = captures[kRounds / 2], tee = tees[kRounds / 2];
    std::printf("1 GiB of text lines, medians of %d: straight %.2f s, captured %.2f s, tee relay %.2f s: "
                "capture / plain speed %.2f (target at least 0.65), capture / tee speed %.2f (target at least 2)\n",
                kRounds, direct, captured, tee, direct / captured, tee / captured);
    std::printf("service CPU per MiB captured (best round): %.3f ms\n", cpuPerMiB);
    RunCommand(exe, "-u");

    std::string body;
    for (int n = 0; n < kIdleSlots; ++n)
        body += "[Process" + std::to_string(n) + "]\nCommandLine=sleep 1000\nPauseStart=0\nPauseEnd=0\nOutputFile=" +
                std::string(folder) + "/idle" + std::to_string(n) + ".log\n";
    WriteIni(folder, body, kIdleSlots);
    RunCommand(exe, "-i");
    RunCommand(exe, "-r BenchCapture");
    const std::string pid = PidOf(exe);
    sleep(1);
    const long before = ContextSwitches(pid);
    sleep(3);
    std::printf("%d captured programs idle: %ld context switches of the service in 3 s (target 0), PSS %ld KiB "
                "(target under 4096)\n",
                kIdleSlots, ContextSwitches(pid) - before, PssKiB(pid));
    RunCommand(exe, "-k BenchCapture");
    RunCommand(exe, "-u");
    std::filesystem::remove_all(folder);
    return 0;
}
