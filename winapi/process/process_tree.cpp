#include "winapi/process/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include "winapi/process/pidfd.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <vector>
#include <unistd.h>

namespace {
// Every process in /proc, by pid.
std::vector<pid_t> AllProcesses()
{
    std::vector<pid_t> pids;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return pids;
    while (dirent* e = readdir(proc)) {
        char* end = nullptr;
        long pid = std::strtol(e->d_name, &end, 10);
        if (pid > 0 && *end == '\0')
            pids.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return pids;
}

// pid -> parent for every process in /proc.
std::map<pid_t, pid_t> ParentMap()
{
    std::map<pid_t, pid_t> parents;
    for (pid_t pid : AllProcesses()) {
        pid_t parent = ParentOf(pid);
        if (parent >= 0)
            parents[pid] = parent;
    }
    return parents;
}
}  // namespace

namespace {
struct ProcStat {
    char state = 0;
    int parent = -1;
    unsigned long long startTime = 0;
};

bool ReadProcStat(pid_t pid, ProcStat& stat)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    UniqueFd fd(open(path, O_RDONLY | O_CLOEXEC));
    if (!fd.Valid())
        return false;
    char buffer[1024];
    ssize_t n = read(fd.Get(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return false;
    buffer[n] = '\0';
    // The name in parentheses may hold anything; the fields after its last ')' are "state ppid ...",
    // and the start time is the 20th of them.
    const char* close = std::strrchr(buffer, ')');
    if (close == nullptr)
        return false;
    return std::sscanf(close + 1, " %c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                       &stat.state, &stat.parent, &stat.startTime) == 3;
}
}  // namespace

pid_t ParentOf(pid_t pid)
{
    ProcStat stat;
    return ReadProcStat(pid, stat) ? static_cast<pid_t>(stat.parent) : -1;
}

unsigned long long ProcessStartTime(pid_t pid)
{
    ProcStat stat;
    if (!ReadProcStat(pid, stat) || stat.state == 'Z' || stat.state == 'X')
        return 0;
    return stat.startTime;
}

namespace {
// Whether the kernel lists each thread's children (/proc/PID/task/TID/children), so that a process's
// tree is found without reading every process there is: ending each of N slots then costs its own tree,
// not all N.
bool KernelListsChildren()
{
    static const bool listed =
        access(("/proc/self/task/" + std::to_string(gettid()) + "/children").c_str(), R_OK) == 0;
    return listed;
}

void AppendListedChildren(pid_t parent, std::vector<pid_t>& children)
{
    const std::string tasks = "/proc/" + std::to_string(parent) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr)
        return;  // gone: no children
    while (dirent* e = readdir(folder)) {
        if (e->d_name[0] == '.')
            continue;
        UniqueFd fd(open((tasks + "/" + e->d_name + "/children").c_str(), O_RDONLY | O_CLOEXEC));
        if (!fd.Valid())
            continue;  // the thread ended
        std::string list;
        char buffer[4096];
        for (ssize_t n; (n = read(fd.Get(), buffer, sizeof buffer)) > 0;)
            list.append(buffer, static_cast<std::size_t>(n));
        for (const char* p = list.c_str(); *p != '\0';) {
            char* end = nullptr;
            const long pid = std::strtol(p, &end, 10);
            if (end == p)
                break;
            if (pid > 0)
                children.push_back(static_cast<pid_t>(pid));
            p = end;
        }
    }
    closedir(folder);
}

// The children of one process after another: from the kernel's lists, or else from one reading of /proc.
class ChildFinder {
public:
    std::vector<pid_t> Of(pid_t parent)
    {
        std::vector<pid_t> children;
        if (KernelListsChildren()) {
            AppendListedChildren(parent, children);
            return children;
        }
        if (!m_read) {
            for (const auto& [pid, ppid] : ParentMap())
                m_children.emplace(ppid, pid);
            m_read = true;
        }
        const auto range = m_children.equal_range(parent);
        for (auto it = range.first; it != range.second; ++it)
            children.push_back(it->second);
        return children;
    }

private:
    bool m_read = false;
    std::multimap<pid_t, pid_t> m_children;
};
}  // namespace

std::vector<pid_t> ChildrenOf(pid_t parent) { return ChildFinder().Of(parent); }

std::vector<UniqueFd> PinDescendants(pid_t root)
{
    ChildFinder finder;
    std::vector<UniqueFd> pinned;
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        pid_t p = todo.back();
        todo.pop_back();
        for (pid_t child : finder.Of(p)) {
            UniqueFd fd(PidfdOpen(child));
            // Still the same process below p once pinned: a pid reused meanwhile is not ours.
            if (fd.Valid() && ParentOf(child) == p)
                pinned.push_back(std::move(fd));
            todo.push_back(child);
        }
    }
    return pinned;
}

void KillPinned(const std::vector<UniqueFd>& pinned, int timeoutMs)
{
    for (const UniqueFd& fd : pinned)
        PidfdSendSignal(fd.Get(), SIGKILL);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (const UniqueFd& fd : pinned) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd.Get(), POLLIN, 0};
        poll(&p, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    }
}

namespace {
// How much of a process's environment is read at most.
constexpr size_t kEnvironmentBound = 1 << 20;

// Whether the process's environment holds the entry; read through /proc into buffer (kEnvironmentBound
// bytes, one for a whole scan: most environments are a few KiB, and only what is read is touched).
bool EnvironmentHolds(pid_t pid, const std::string& entry, char* buffer)
{
    UniqueFd fd(open(("/proc/" + std::to_string(pid) + "/environ").c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid())
        return false;
    size_t got = 0;
    ssize_t n;
    while (got < kEnvironmentBound && (n = read(fd.Get(), buffer + got, kEnvironmentBound - got)) > 0)
        got += static_cast<size_t>(n);
    const std::string_view env(buffer, got);
    const std::string whole = entry + '\0';
    return env.rfind(whole, 0) == 0 || env.find('\0' + whole) != std::string_view::npos;
}

}  // namespace

std::vector<pid_t> MarkedProcesses(const char* variable, const std::string& value)
{
    const std::string entry = std::string(variable) + "=" + value;
    const pid_t self = getpid();
    const std::unique_ptr<char[]> buffer(new char[kEnvironmentBound]);
    std::vector<pid_t> marked;
    for (pid_t pid : AllProcesses()) {
        if (pid != self && ProcessStartTime(pid) != 0 && EnvironmentHolds(pid, entry, buffer.get()))
            marked.push_back(pid);
    }
    return marked;
}

void KillMarkedProcesses(const char* variable, const std::string& value)
{
    const std::string entry = std::string(variable) + "=" + value;
    const pid_t self = getpid();
    const std::unique_ptr<char[]> buffer(new char[kEnvironmentBound]);
    for (int pass = 0; pass < 20; ++pass) {
        std::vector<UniqueFd> marked;
        for (pid_t pid : AllProcesses()) {
            if (pid == self)
                continue;
            // Pinned first, so that the signal can never reach a process that took over a reused pid.
            UniqueFd pidfd(PidfdOpen(pid));
            if (pidfd.Valid() && EnvironmentHolds(pid, entry, buffer.get()))
                marked.push_back(std::move(pidfd));
        }
        if (marked.empty())
            return;
        KillPinned(marked, 5000);
    }
}
