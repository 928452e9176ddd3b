#pragma once
// What the service host's benchmarks share: the real program run by its options, and what /proc tells
// of a running process.
#include <signal.h>
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The process's proportional set size in KiB, or -1.
inline long PssKiB(const std::string& pid = "self")
{
    std::ifstream smaps("/proc/" + pid + "/smaps_rollup");
    std::string key;
    while (smaps >> key) {
        if (key == "Pss:") {
            long value = -1;
            smaps >> value;
            return value;
        }
        smaps.ignore(4096, '\n');
    }
    return -1;
}

// Context switches of all the process's threads.
inline long ContextSwitches(const std::string& pid)
{
    long total = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + pid + "/task", ec)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.find("ctxt_switches:") != std::string::npos)
                total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

// The pid of the running program whose executable is exe, or "".
inline std::string PidOf(const std::string& exe)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(entry.path() / "exe", ec) == exe)
            return entry.path().filename();
    }
    return "";
}

// Runs the program with the arguments, reporting a failure.
inline void RunCommand(const std::string& exe, const std::string& args)
{
    if (std::system((exe + " " + args + " >/dev/null 2>&1").c_str()) != 0)
        std::printf("'%s %s' failed\n", exe.c_str(), args.c_str());
}

// The pids of the processes whose command line is "sleep mark".
inline std::vector<pid_t> Sleeping(const std::string& mark)
{
    const std::string wanted = std::string("sleep") + '\0' + mark + '\0';
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename();
        if (name.empty() || name[0] < '0' || name[0] > '9')
            continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        char buffer[64];
        in.read(buffer, sizeof buffer);
        if (static_cast<size_t>(in.gcount()) == wanted.size() && wanted.compare(0, wanted.size(), buffer, wanted.size()) == 0)
            pids.push_back(std::stoi(name));
    }
    return pids;
}

inline int CountSleeping(const std::string& mark) { return static_cast<int>(Sleeping(mark).size()); }

inline void KillSleeping(const std::string& mark)
{
    for (pid_t pid : Sleeping(mark))
        kill(pid, SIGKILL);
}

// The children of a process: one scan of /proc.
inline std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        const size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        pid_t ppid = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent)
            children.push_back(std::stoi(entry.path().filename()));
    }
    return children;
}
