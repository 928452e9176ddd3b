#include "winapi/services/service_database.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <strings.h>
#include <filesystem>
#include <sstream>

#include "winapi/process/child_environment.h"
#include "winapi/errors/errors.h"
#include "winapi/files/file_io.h"
#include "winapi/process/process_tree.h"
#include "winapi/registry/registry.h"
#include "winapi/registry/system_root.h"
#include "winapi/services/instance_group.h"
#include "winapi/base/unique_fd.h"

bool ParseRecordNumber(const std::string& text, DWORD& number)
{
    if (text.empty())
        return true;  // an empty value reads as 0
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu)
            return false;
    }
    number = static_cast<DWORD>(value);
    return true;
}

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

enum class Lock { kHeld, kFree, kNotOurs };

Lock LockState(const std::string& lockPath)
{
    // The instance folder belongs to the service's account: a link, a FIFO or a device there is a
    // stale instance, never something to follow or wait on.
    UniqueFd fd(open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid())
        return errno == EACCES || errno == ENOENT ? Lock::kNotOurs : Lock::kFree;
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Lock::kFree;
    if (flock(fd.Get(), LOCK_SH | LOCK_NB) == 0) {
        flock(fd.Get(), LOCK_UN);
        return Lock::kFree;
    }
    return errno == EWOULDBLOCK ? Lock::kHeld : Lock::kFree;
}

// Whether the instance's service process lives. The starter's record of the process (pid and start
// time, in root's folder) answers for whoever can read it: the process lives or not, whatever became
// of the locks, which the account could take from the process or hold after it. Before that record is
// written, the starter's liveness lock answers (root); the account, which can read neither, and an
// instance started before either existed, go by the lock in the instance folder.
bool InstanceAlive(const std::string& instanceDir)
{
    pid_t pid = 0;
    unsigned long long startTime = 0;
    if (ReadInstanceProcess(instanceDir, pid, startTime))
        return ProcessStartTime(pid) == startTime;
    const Lock alive = LockState(InstanceAlivePath(instanceDir));
    if (alive != Lock::kNotOurs)
        return alive == Lock::kHeld;
    return LockState(InstanceLockPath(instanceDir)) == Lock::kHeld;
}

std::string ReadCurrentName(const std::string& folder)
{
    std::string name;
    if (ReadSmallFile(folder + "/current", name) != ERROR_SUCCESS)
        return "";
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    return name.find('/') == std::string::npos ? name : "";
}
}  // namespace

bool ReadInstanceProcess(const std::string& instanceDir, pid_t& pid, unsigned long long& startTime)
{
    std::string text;
    if (ReadSmallFile(InstanceProcessPath(instanceDir), text, 64) != ERROR_SUCCESS)
        return false;
    long long number = 0;
    if (std::sscanf(text.c_str(), "%lld %llu", &number, &startTime) != 2 || number <= 0 || number > INT32_MAX)
        return false;
    pid = static_cast<pid_t>(number);
    return true;
}

std::string ServicesFolder() { return SystemRoot() + "/services"; }

bool ValidServiceName(const std::string& name)
{
    return !name.empty() && name.size() <= 256 && name.find_first_of("/\\") == std::string::npos && name != "." &&
           name != "..";
}

std::string ServiceFolder(const std::string& name) { return ServicesFolder() + "/" + Lower(name); }

DWORD WriteServiceRecord(const std::string& folder, const ServiceRecord& r)
{
    std::ostringstream out;
    out << "Name=" << r.name << "\nDisplayName=" << r.displayName << "\nImagePath=" << r.imagePath
        << "\nType=" << r.type << "\nStartType=" << r.startType << "\nErrorControl=" << r.errorControl
        << "\nAccount=" << r.account << "\nDescription=" << r.description
        << "\nDelayedAutoStart=" << (r.delayedAutoStart ? 1 : 0) << "\nFailureResetSeconds=" << r.failureResetSeconds
        << "\nFailureActions=" << r.failureActions << "\n";
    return ReplaceFileContent(folder + "/record", out.str());
}

DWORD ReadServiceRecord(const std::string& folder, ServiceRecord& r)
{
    std::string text;
    if (DWORD rc = ReadWholeFile(folder + "/record", text))
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_SERVICE_DOES_NOT_EXIST : rc;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "Name")
            r.name = value;
        else if (key == "DisplayName")
            r.displayName = value;
        else if (key == "ImagePath")
            r.imagePath = value;
        else if (key == "Type" || key == "StartType" || key == "ErrorControl" || key == "DelayedAutoStart" ||
                 key == "FailureResetSeconds") {
            DWORD number = 0;
            if (!ParseRecordNumber(value, number))
                return ERROR_FILE_CORRUPT;  // a damaged record
            if (key == "DelayedAutoStart")
                r.delayedAutoStart = number != 0;
            else
                (key == "Type"                  ? r.type
                 : key == "StartType"           ? r.startType
                 : key == "FailureResetSeconds" ? r.failureResetSeconds
                                                : r.errorControl) = number;
        }
        else if (key == "Account")
            r.account = value;
        else if (key == "Description")
            r.description = value;
        else if (key == "FailureActions")
            r.failureActions = value;
    }
    return ERROR_SUCCESS;
}

bool MarkedForDeletion(const std::string& folder) { return access((folder + "/deleted").c_str(), F_OK) == 0; }

ServiceInstance CurrentInstance(const std::string& folder)
{
    ServiceInstance instance;
    std::string name = ReadCurrentName(folder);
    if (name.empty())
        return instance;
    instance.dir = folder + "/" + name;
    const bool reported = ReadStatusFile(instance.dir, instance.status);
    if (!InstanceAlive(instance.dir))
        return instance;
    // A live process that has not reported yet is starting, as the service manager shows a service
    // between its start and its first report: removal and a second start must see it. One that
    // reported its stop is still stopping until it has ended: the status is the account's to write, and
    // never decides on its own that root may start another instance or delete the folder.
    if (!reported)
        instance.status = {SERVICE_WIN32_OWN_PROCESS, SERVICE_START_PENDING, 0, 0, 0, 0, 0};
    else if (instance.status.dwCurrentState == SERVICE_STOPPED)
        instance.status.dwCurrentState = SERVICE_STOP_PENDING;
    instance.running = true;
    return instance;
}

void RemoveEndedInstances(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> ended;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.rfind("run-", 0) == 0 && name.find('.') == std::string::npos && !InstanceAlive(folder + "/" + name))
            ended.push_back(folder + "/" + name);
    }
    closedir(dir);
    std::error_code ec;
    for (const std::string& path : ended) {
        // An instance whose program died (killed, or crashed) may have left its processes running:
        // they go before a new instance starts its own. Its group holds all of them; the marker finds
        // those of an instance without one.
        EndInstanceGroup(path);
        KillMarkedProcesses(kInstanceVariable, path);
        std::filesystem::remove_all(path, ec);
        std::filesystem::remove(InstanceAlivePath(path), ec);
        std::filesystem::remove(InstanceProcessPath(path), ec);
    }
}

DWORD RemoveServiceFolder(const std::string& folder)
{
    // The service's key (its Parameters) goes with it, as on Windows; where the caller may not remove
    // it (the service's own account, ending a service marked for deletion) it stays, and a service
    // installed under the name later finds it.
    const std::string key = "SYSTEM\\CurrentControlSet\\Services\\" + folder.substr(folder.rfind('/') + 1);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return ec ? WinErrorFromErrno(ec.value()) : ERROR_SUCCESS;
}

DWORD WriteStatusFile(const std::string& instanceDir, const SERVICE_STATUS& s)
{
    char text[160];
    std::snprintf(text, sizeof text, "%u %u %u %u %u %u %u\n", s.dwServiceType, s.dwCurrentState,
                  s.dwControlsAccepted, s.dwWin32ExitCode, s.dwServiceSpecificExitCode, s.dwCheckPoint, s.dwWaitHint);
    // Not synced to the disk: it tells about a running instance, which a crash of the machine ends, and
    // whether one runs is decided by its record and its lock. Syncing it made a stop of 1,000 processes
    // (a checkpoint each) take a minute.
    return ReplaceFileContent(instanceDir + "/status", text, false);
}

bool ReadStatusFile(const std::string& instanceDir, SERVICE_STATUS& s)
{
    std::string text;
    if (ReadSmallFile(instanceDir + "/status", text) != ERROR_SUCCESS)
        return false;
    return std::sscanf(text.c_str(), "%u %u %u %u %u %u %u", &s.dwServiceType, &s.dwCurrentState,
                       &s.dwControlsAccepted, &s.dwWin32ExitCode, &s.dwServiceSpecificExitCode, &s.dwCheckPoint,
                       &s.dwWaitHint) == 7;
}

DWORD RecordInstanceProcess(const std::string& instanceDir, pid_t pid)
{
    const unsigned long long startTime = ProcessStartTime(pid);
    if (startTime == 0)
        return ERROR_PROCESS_ABORTED;
    char text[64];
    std::snprintf(text, sizeof text, "%d %llu\n", static_cast<int>(pid), startTime);
    return ReplaceFileContent(InstanceProcessPath(instanceDir), text, false);
}

std::string InstanceLockPath(const std::string& dir) { return dir + "/lock"; }
std::string InstanceProcessPath(const std::string& dir) { return dir + ".pid"; }
std::string InstanceAlivePath(const std::string& dir) { return dir + ".alive"; }
std::string InstanceSocketPath(const std::string& dir) { return dir + "/control.sock"; }
std::string InstanceArgsPath(const std::string& dir) { return dir + "/args"; }

bool NamesAUser(const std::string& account)
{
    return !account.empty() && strcasecmp(account.c_str(), "LocalSystem") != 0;
}

std::string AccountUserName(const std::string& account)
{
    const size_t slash = account.rfind('\\');
    return account.substr(slash == std::string::npos ? 0 : slash + 1);
}
