#include "winapi/jobs/control_group.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "winapi/base/unique_fd.h"
#include "winapi/errors/errors.h"
#include "winapi/files/file_io.h"

namespace {
// One field of a mountinfo line's octal escapes (\040 for a blank) turned back into its bytes.
std::string Unescaped(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

DWORD WriteSmall(const std::string& path, const std::string& value)
{
    UniqueFd fd(open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.Valid())
        return WinErrorFromErrno(errno);
    if (write(fd.Get(), value.data(), value.size()) != static_cast<ssize_t>(value.size()))
        return WinErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

std::string Parent(const std::string& path) { return path.substr(0, path.rfind('/')); }

void CollectProcesses(const std::string& path, std::vector<pid_t>& out, int depth)
{
    std::ifstream procs(path + "/cgroup.procs");
    long pid = 0;
    while (procs >> pid)
        out.push_back(static_cast<pid_t>(pid));
    if (depth > 64)
        return;  // deeper than any group the jobs make
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return;
    while (dirent* e = readdir(dir)) {
        if (e->d_type == DT_DIR && e->d_name[0] != '.')
            CollectProcesses(path + "/" + e->d_name, out, depth + 1);
    }
    closedir(dir);
}

bool Populated(const std::string& path)
{
    std::ifstream events(path + "/cgroup.events");
    std::string key;
    int value = 0;
    while (events >> key >> value)
        if (key == "populated")
            return value != 0;
    return false;
}
}  // namespace

namespace {
std::string FindControlGroupMount()
{
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    while (std::getline(mounts, line)) {
        // "id parent major:minor root mountpoint options [optional...] - type source superoptions"
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos || line.compare(dash + 3, 8, "cgroup2 ") != 0)
            continue;
        std::istringstream fields(line.substr(0, dash));
        std::string id, parent, device, root, point;
        if (fields >> id >> parent >> device >> root >> point && root == "/")
            return Unescaped(point);
    }
    return "";
}
}  // namespace

std::string ControlGroupMount()
{
    static const std::string mount = FindControlGroupMount();  // mounted before any service runs
    return mount;
}

std::string OwnControlGroup()
{
    const std::string mount = ControlGroupMount();
    if (mount.empty())
        return "";
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        if (line.rfind("0::", 0) == 0) {
            std::string path = line.substr(3);
            if (path.empty() || path[0] != '/' || path.find("/..") != std::string::npos)
                return "";
            return path == "/" ? mount : mount + path;
        }
    }
    return "";
}

bool ControlGroupsUsable()
{
    static const bool usable = [] {
        const std::string own = OwnControlGroup();
        if (own.empty())
            return false;
        // cgroup.kill is in every group but the hierarchy's root; look at the one made for the check.
        const std::string probe = ControlGroupMount() + "/orvnt.probe." + std::to_string(getpid());
        if (mkdir(probe.c_str(), 0755) != 0)
            return false;
        const bool hasKill = access((probe + "/cgroup.kill").c_str(), W_OK) == 0;
        rmdir(probe.c_str());
        return hasKill;
    }();
    return usable;
}

DWORD MakeControlGroup(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        return WinErrorFromErrno(errno);
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ERROR_PATH_NOT_FOUND;
    return ERROR_SUCCESS;
}

DWORD MoveIntoControlGroup(const std::string& path, pid_t pid)
{
    return WriteSmall(path + "/cgroup.procs", std::to_string(pid));
}

std::vector<pid_t> ControlGroupProcesses(const std::string& path)
{
    std::vector<pid_t> out;
    CollectProcesses(path, out, 0);
    return out;
}

int KillControlGroup(const std::string& path, int timeoutMs)
{
    // An empty group (the usual case once its leader has ended) has nothing to kill: one read, not six.
    if (!Populated(path))
        return 0;
    const int count = static_cast<int>(ControlGroupProcesses(path).size());
    if (WriteSmall(path + "/cgroup.kill", "1") != ERROR_SUCCESS)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Populated(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return count;
}

DWORD RemoveControlGroup(const std::string& path)
{
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr)
        return errno == ENOENT ? ERROR_SUCCESS : WinErrorFromErrno(errno);
    std::vector<std::string> below;
    while (dirent* e = readdir(dir)) {
        if (e->d_type == DT_DIR && e->d_name[0] != '.')
            below.push_back(path + "/" + e->d_name);
    }
    closedir(dir);
    for (const std::string& group : below)
        RemoveControlGroup(group);
    if (rmdir(path.c_str()) != 0 && errno != ENOENT)
        return WinErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

DWORD WriteControlFile(const std::string& group, const char* file, const std::string& value)
{
    const std::string name = file;
    const size_t dot = name.find('.');
    const std::string controller = name.substr(0, dot);
    if (dot != std::string::npos && controller != "cgroup") {
        std::ifstream available(Parent(group) + "/cgroup.controllers");
        std::string one;
        bool has = false;
        while (available >> one)
            has = has || one == controller;
        if (!has)
            return ERROR_NOT_SUPPORTED;
        if (access((group + "/" + name).c_str(), F_OK) != 0) {
            if (DWORD rc = WriteSmall(Parent(group) + "/cgroup.subtree_control", "+" + controller))
                return rc == ERROR_BUSY ? ERROR_NOT_SUPPORTED : rc;  // the parent holds processes itself
        }
    }
    return WriteSmall(group + "/" + name, value);
}

unsigned long long ControlFileValue(const std::string& group, const char* file, const char* key)
{
    std::ifstream in(group + "/" + file);
    std::string name;
    unsigned long long value = 0;
    while (in >> name >> value)
        if (name == key)
            return value;
    return 0;
}
