#include "winapi/services/service_manager.h"
#include "winapi/services/service_handle.h"
#include "winapi/services/instance_group.h"
#include "winapi/process/child_environment.h"
#include "winapi/process/process_tree.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "winapi/errors/errors.h"
#include "winapi/files/file_io.h"
#include "winapi/files/user_read_access.h"
#include "winapi/services/service_control_channel.h"
#include "winapi/services/service_database.h"
#include "winapi/services/service_start_detached.h"
#include "winapi/registry/system_root.h"
#include "winapi/base/unique_fd.h"

// Write permission on the database's folder. A folder on a read-only file system is not a lack of right
// (a write that comes fails with its own code), and a missing database is an empty one, which the first
// install creates.
DWORD CheckChangeRights()
{
    const std::string services = ServicesFolder();
    if (access(services.c_str(), F_OK) != 0)
        return ERROR_SUCCESS;
    if (faccessat(AT_FDCWD, services.c_str(), W_OK | X_OK, AT_EACCESS) == 0 || errno == EROFS)
        return ERROR_SUCCESS;
    return ERROR_ACCESS_DENIED;
}

namespace {
template <typename T>
T Fail(DWORD code, T result)
{
    SetLastError(code);
    return result;
}

// The system root and the database folder, made where they are missing.
DWORD CreateDatabaseFolders()
{
    for (const std::string& folder : {SystemRoot(), ServicesFolder()})
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return errno == ENOENT ? ERROR_PATH_NOT_FOUND : WinErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

bool IsManager(SC_HANDLE h) { return h != nullptr && h->isManager; }
bool IsService(SC_HANDLE h) { return IsServiceHandle(h); }

// A service marked for deletion is gone once it no longer runs.
bool RemovedIfDeletedAndStopped(const std::string& folder)
{
    if (!MarkedForDeletion(folder) || CurrentInstance(folder).running)
        return false;
    RemoveServiceFolder(folder);
    return true;
}

bool Installed(const std::string& folder) { return access((folder + "/record").c_str(), F_OK) == 0; }
}  // namespace

SC_HANDLE OpenSCManagerA(const char* machineName, const char*, DWORD desiredAccess)
{
    if (machineName != nullptr && *machineName != '\0')
        return Fail<SC_HANDLE>(ERROR_INVALID_PARAMETER, nullptr);
    constexpr DWORD kChangesDatabase = SC_MANAGER_CREATE_SERVICE | 0x10000 /* DELETE */ | 0x40000 /* WRITE_DAC */;
    if (desiredAccess & kChangesDatabase) {
        if (DWORD rc = CheckChangeRights())
            return Fail<SC_HANDLE>(rc, nullptr);
    }
    return new ServiceHandle{true, "", ServicesFolder()};
}

SC_HANDLE CreateServiceA(SC_HANDLE manager, const char* serviceName, const char* displayName, DWORD,
                         DWORD serviceType, DWORD startType, DWORD errorControl, const char* binaryPathName,
                         const char*, DWORD*, const char*, const char* serviceStartName, const char*)
{
    if (!IsManager(manager) || binaryPathName == nullptr)
        return Fail<SC_HANDLE>(ERROR_INVALID_PARAMETER, nullptr);
    std::string name = serviceName ? serviceName : "";
    if (!ValidServiceName(name))
        return Fail<SC_HANDLE>(ERROR_INVALID_NAME, nullptr);
    // As Windows checks a service's account when the service is made: one that names no user is refused.
    const std::string account = serviceStartName ? serviceStartName : "";
    if (NamesAUser(account) && getpwnam(AccountUserName(account).c_str()) == nullptr)
        return Fail<SC_HANDLE>(ERROR_INVALID_SERVICE_ACCOUNT, nullptr);
    std::string folder = ServiceFolder(name);
    if (Installed(folder) && !RemovedIfDeletedAndStopped(folder))
        return Fail<SC_HANDLE>(MarkedForDeletion(folder) ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS,
                               nullptr);
    if (DWORD rc = CreateDatabaseFolders())
        return Fail<SC_HANDLE>(rc, nullptr);
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        return Fail<SC_HANDLE>(WinErrorFromErrno(errno), nullptr);
    ServiceRecord record;
    record.name = name;
    record.displayName = displayName ? displayName : name;
    record.imagePath = binaryPathName;
    record.type = serviceType;
    record.startType = startType;
    record.errorControl = errorControl;
    record.account = serviceStartName ? serviceStartName : "";
    if (DWORD rc = WriteServiceRecord(folder, record)) {
        RemoveServiceFolder(folder);
        return Fail<SC_HANDLE>(rc, nullptr);
    }
    return new ServiceHandle{false, name, folder};
}

namespace {
// Whether the caller may have a handle with these rights: queries for whoever can read the database;
// controls (stop, pause, a service's own codes) for the service's account too, as Windows gives a
// service's account the rights its service's security lets it have; everything else for the
// database's writer (root) alone.
// The account is told by the record where the caller can read it (root), and otherwise by the owner of
// the service's current instance folder, which root's start hands to the account and nobody else.
bool MayOpen(const std::string& folder, const ServiceRecord& record, DWORD access)
{
    constexpr DWORD kQueries = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS | READ_CONTROL;
    constexpr DWORD kControls = SERVICE_STOP | SERVICE_PAUSE_CONTINUE | SERVICE_INTERROGATE | SERVICE_USER_DEFINED_CONTROL;
    if ((access & ~kQueries) == 0 || CheckChangeRights() == ERROR_SUCCESS)
        return true;
    if ((access & ~(kQueries | kControls)) != 0 || geteuid() == 0)
        return false;
    if (NamesAUser(record.account)) {
        const passwd* pw = getpwnam(AccountUserName(record.account).c_str());
        return pw != nullptr && pw->pw_uid == geteuid();
    }
    const ServiceInstance instance = CurrentInstance(folder);
    struct stat st {};
    return !instance.dir.empty() && lstat(instance.dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == geteuid();
}
}  // namespace

SC_HANDLE OpenServiceA(SC_HANDLE manager, const char* serviceName, DWORD desiredAccess)
{
    if (!IsManager(manager))
        return Fail<SC_HANDLE>(ERROR_INVALID_HANDLE, nullptr);
    std::string name = serviceName ? serviceName : "";
    if (!ValidServiceName(name))
        return Fail<SC_HANDLE>(ERROR_INVALID_NAME, nullptr);
    std::string folder = ServiceFolder(name);
    if (!Installed(folder) || RemovedIfDeletedAndStopped(folder))
        return Fail<SC_HANDLE>(ERROR_SERVICE_DOES_NOT_EXIST, nullptr);
    ServiceRecord record;
    ReadServiceRecord(folder, record);
    if (!MayOpen(folder, record, desiredAccess))
        return Fail<SC_HANDLE>(ERROR_ACCESS_DENIED, nullptr);
    return new ServiceHandle{false, record.name.empty() ? name : record.name, folder};
}

BOOL DeleteService(SC_HANDLE service)
{
    if (!IsService(service))
        return Fail<BOOL>(ERROR_INVALID_HANDLE, 0);
    if (!Installed(service->folder))
        return Fail<BOOL>(ERROR_SERVICE_DOES_NOT_EXIST, 0);
    // A start under way holds this lock until the service serves: removal waits for it, so that it
    // never takes the folder away from a service that is just starting.
    UniqueFd startLock(open((service->folder + "/start.lock").c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!startLock.Valid() || flock(startLock.Get(), LOCK_EX) != 0)
        return Fail<BOOL>(WinErrorFromErrno(errno), 0);
    if (!Installed(service->folder))
        return Fail<BOOL>(ERROR_SERVICE_DOES_NOT_EXIST, 0);
    if (MarkedForDeletion(service->folder))
        return Fail<BOOL>(ERROR_SERVICE_MARKED_FOR_DELETE, 0);
    if (!CurrentInstance(service->folder).running) {
        RemoveEndedInstances(service->folder);  // with whatever their processes left running
        if (DWORD rc = RemoveServiceFolder(service->folder))
            return Fail<BOOL>(rc, 0);
        return 1;
    }
    int fd = open((service->folder + "/deleted").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail<BOOL>(WinErrorFromErrno(errno), 0);
    close(fd);
    return 1;
}

BOOL StartServiceA(SC_HANDLE service, DWORD numArgs, const char** args)
{
    if (!IsService(service))
        return Fail<BOOL>(ERROR_INVALID_HANDLE, 0);
    if (DWORD rc = StartServiceDetached(service->folder, numArgs, args))
        return Fail<BOOL>(rc, 0);
    return 1;
}

namespace {
// The codes a caller may send, as Windows has them: shutdown and the device, power and session events
// come from the system alone; 128 to 255 are the service's own.
bool CallerMaySend(DWORD control)
{
    return (control >= SERVICE_CONTROL_STOP && control <= SERVICE_CONTROL_NETBINDDISABLE &&
            control != SERVICE_CONTROL_SHUTDOWN) ||
           (control >= 128 && control <= 255);
}
}  // namespace

BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status)
{
    if (!IsService(service) || status == nullptr || !CallerMaySend(control))
        return Fail<BOOL>(ERROR_INVALID_PARAMETER, 0);
    ServiceInstance instance = CurrentInstance(service->folder);
    if (!instance.running) {
        *status = instance.status;
        if (instance.dir.empty() || status->dwCurrentState == 0)
            *status = {SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, 0, 0, 0, 0, 0};
        return Fail<BOOL>(ERROR_SERVICE_NOT_ACTIVE, 0);
    }
    if (DWORD rc = SendServiceControl(instance.dir, control, *status))
        return Fail<BOOL>(rc, 0);
    return 1;
}

namespace {
// The running instance's folder, when the caller may look into it.
DWORD RunningInstance(SC_HANDLE service, ServiceInstance& instance)
{
    if (!IsService(service))
        return ERROR_INVALID_HANDLE;
    // The database's files are private to root and the service's account: anyone else cannot tell
    // whether it runs, and is told so rather than that it is stopped.
    if (access((service->folder + "/current").c_str(), R_OK) != 0 && errno == EACCES)
        return ERROR_ACCESS_DENIED;
    instance = CurrentInstance(service->folder);
    if (!instance.dir.empty() && access(instance.dir.c_str(), R_OK | X_OK) != 0 && errno == EACCES)
        return ERROR_ACCESS_DENIED;
    return instance.running ? ERROR_SUCCESS : ERROR_SERVICE_NOT_ACTIVE;
}
}  // namespace

BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status)
{
    if (status == nullptr)
        return Fail<BOOL>(ERROR_INVALID_PARAMETER, 0);
    ServiceInstance instance;
    DWORD rc = RunningInstance(service, instance);
    if (rc == ERROR_SERVICE_NOT_ACTIVE) {
        // A service whose process reported its stop and ended is stopped with everything it started, as
        // a service manager ends what is left in a stopped service's group. Only the starter can read
        // the group's record: the account's own queries change nothing.
        if (!instance.dir.empty() && instance.status.dwCurrentState == SERVICE_STOPPED)
            EndInstanceGroup(instance.dir);
        *status = {SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, 0, 0, 0, 0, 0};
        return 1;
    }
    if (rc != ERROR_SUCCESS)
        return Fail<BOOL>(rc, 0);
    *status = instance.status;
    // The starter's record names the service's process: whoever can read it (root) asks that process
    // for its status rather than trust the file its account can write. A process that does not answer
    // (stopping, or busy beyond the reply's bound) leaves the file's word, as the account sees it.
    pid_t pid = 0;
    unsigned long long startTime = 0;
    SERVICE_STATUS live{};
    if (ReadInstanceProcess(instance.dir, pid, startTime) &&
        SendServiceControl(instance.dir, kStatusQuery, live) == ERROR_SUCCESS)
        *status = live;
    return 1;
}

DWORD ReadServicePublication(SC_HANDLE service, const char* name, std::string& content, size_t limit)
{
    content.clear();
    ServiceInstance instance;
    if (DWORD rc = RunningInstance(service, instance))
        return rc;
    if (name == nullptr || std::strchr(name, '/') != nullptr)
        return ERROR_INVALID_PARAMETER;
    return ReadSmallFile(instance.dir + "/" + name, content, limit);
}

BOOL CloseServiceHandle(SC_HANDLE handle)
{
    if (handle == nullptr)
        return Fail<BOOL>(ERROR_INVALID_HANDLE, 0);
    delete handle;
    return 1;
}

DWORD GiveFileToServiceAccount(SC_HANDLE service, const std::string& path)
{
    if (!IsService(service))
        return ERROR_INVALID_HANDLE;
    ServiceRecord record;
    if (geteuid() != 0 || ReadServiceRecord(service->folder, record) != ERROR_SUCCESS || !NamesAUser(record.account))
        return ERROR_SUCCESS;
    const passwd* pw = getpwnam(AccountUserName(record.account).c_str());
    if (pw == nullptr)
        return ERROR_SERVICE_LOGON_FAILED;
    UniqueFd fd(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    struct stat st {};
    if (!fd.Valid() || fstat(fd.Get(), &st) != 0)
        return WinErrorFromErrno(errno);
    if (!S_ISREG(st.st_mode))
        return ERROR_ACCESS_DENIED;
    if (fchown(fd.Get(), pw->pw_uid, pw->pw_gid) != 0)
        return WinErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

namespace {
// Whether gid is the group of user alone: no other member named, no other user's primary group.
bool GroupOfUserAlone(gid_t gid, const std::string& user)
{
    const group* gr = getgrgid(gid);
    if (gr == nullptr)
        return false;
    for (char** member = gr->gr_mem; *member != nullptr; ++member)
        if (user != *member)
            return false;
    bool alone = true;
    setpwent();
    while (const passwd* pw = getpwent())
        if (pw->pw_gid == gid && user != pw->pw_name)
            alone = false;
    endpwent();
    return alone;
}
}  // namespace

DWORD LetServiceAccountRead(SC_HANDLE service, const std::string& path, std::string& groupName)
{
    groupName.clear();
    if (!IsService(service))
        return ERROR_INVALID_HANDLE;
    ServiceRecord record;
    if (geteuid() != 0 || ReadServiceRecord(service->folder, record) != ERROR_SUCCESS || !NamesAUser(record.account))
        return ERROR_SUCCESS;
    const std::string user = AccountUserName(record.account);
    const passwd* pw = getpwnam(user.c_str());
    if (pw == nullptr)
        return ERROR_SERVICE_LOGON_FAILED;
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.Valid() || fstat(fd.Get(), &st) != 0)
        return WinErrorFromErrno(errno);
    if (!S_ISREG(st.st_mode))
        return ERROR_ACCESS_DENIED;
    const bool readable = st.st_uid == uid || (st.st_mode & S_IROTH) || (st.st_gid == gid && (st.st_mode & S_IRGRP));
    if (readable || st.st_uid != 0)
        return ERROR_SUCCESS;  // nothing needed, or not root's file to change
    // The account alone, by an entry of the file's access list; else its group, where the group is the
    // account's own.
    const DWORD granted = GrantUserRead(fd.Get(), st, uid);
    if (granted == ERROR_SUCCESS) {
        groupName = "user " + user;
        return ERROR_SUCCESS;
    }
    if (granted != ERROR_NOT_SUPPORTED)
        return granted;
    if (!GroupOfUserAlone(gid, user))
        return ERROR_ACCESS_DENIED;
    const mode_t mode = (st.st_mode & 0777 & ~static_cast<mode_t>(S_IWGRP)) | S_IRGRP;
    if (fchown(fd.Get(), static_cast<uid_t>(-1), gid) != 0 || fchmod(fd.Get(), mode) != 0)
        return WinErrorFromErrno(errno);
    const group* gr = getgrgid(gid);
    groupName = "group " + (gr != nullptr ? std::string(gr->gr_name) : std::to_string(gid));
    return ERROR_SUCCESS;
}

namespace {
// The current instance, when its process is gone: what it left is its to count or end.
bool DeadInstance(SC_HANDLE service, std::string& dir)
{
    if (!IsService(service))
        return false;
    const ServiceInstance instance = CurrentInstance(service->folder);
    dir = instance.dir;
    return !instance.running && !dir.empty();
}

DWORD CountLeft(const std::string& dir)
{
    const int grouped = InstanceGroupProcessCount(dir);
    return grouped >= 0 ? static_cast<DWORD>(grouped)
                        : static_cast<DWORD>(MarkedProcesses(kInstanceVariable, dir).size());
}
}  // namespace

DWORD CountServiceProcessesLeft(SC_HANDLE service, DWORD& count)
{
    count = 0;
    if (!IsService(service))
        return ERROR_INVALID_HANDLE;
    std::string dir;
    if (DeadInstance(service, dir))
        count = CountLeft(dir);
    return ERROR_SUCCESS;
}

DWORD EndServiceProcessesLeft(SC_HANDLE service, DWORD& count)
{
    count = 0;
    if (!IsService(service))
        return ERROR_INVALID_HANDLE;
    std::string dir;
    if (!DeadInstance(service, dir))
        return ERROR_SUCCESS;
    count = CountLeft(dir);
    if (count == 0)
        return ERROR_SUCCESS;
    EndInstanceGroup(dir);
    KillMarkedProcesses(kInstanceVariable, dir);
    return CountLeft(dir) == 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}
