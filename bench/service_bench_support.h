#pragma once
// What the service host's benchmarks share: the real program run by its options, and what /proc tells
// of a running process.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
