#include "winapi/services/service_start_detached.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "winapi/process/child_environment.h"
#include "winapi/errors/errors.h"
#include "winapi/files/file_io.h"
#include "winapi/services/service_database.h"
#include "winapi/services/service_dispatcher.h"
#include "winapi/services/service_environment.h"
#include "winapi/services/instance_group.h"
#include "winapi/base/unique_fd.h"
#include "winapi/process/command_line_words.h"

namespace {
constexpr int kConnectTimeoutMs = 30000;
constexpr int kReadyFd = 3;

struct RunAs {
    bool switchUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
};

// An empty account or LocalSystem runs the service as the caller; so does any account when the caller
// is not root, who could not switch to it. A Windows-style "DOMAIN\user" or ".\user" names user.
DWORD ResolveAccount(const std::string& account, RunAs& runAs)
{
    if (!NamesAUser(account) || geteuid() != 0)
        return ERROR_SUCCESS;
    passwd* pw = getpwnam(AccountUserName(account).c_str());
    if (pw == nullptr)
        return ERROR_SERVICE_LOGON_FAILED;
    runAs.switchUser = true;
    runAs.uid = pw->pw_uid;
    runAs.gid = pw->pw_gid;
    int count = 64;
    runAs.groups.resize(static_cast<size_t>(count));
    if (getgrouplist(pw->pw_name, pw->pw_gid, runAs.groups.data(), &count) < 0) {
        runAs.groups.resize(static_cast<size_t>(count));
        getgrouplist(pw->pw_name, pw->pw_gid, runAs.groups.data(), &count);
    }
    runAs.groups.resize(static_cast<size_t>(std::max(count, 0)));
    return ERROR_SUCCESS;
}

std::string RandomId()
{
    unsigned char bytes[8] = {};
    if (getrandom(bytes, sizeof bytes, 0) != sizeof bytes) {
        auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        std::memcpy(bytes, &now, sizeof bytes);
    }
    char id[17];
    for (int i = 0; i < 8; ++i)
        std::snprintf(id + 2 * i, 3, "%02x", bytes[i]);
    return id;
}

// A new file in the folder that dirFd holds, with content, owned by owner (when switching user). The
// folder is still the starter's alone: the file is created there exclusively and handed over by its
// descriptor, so nothing done here can be redirected.
DWORD CreateInstanceFile(int dirFd, const char* name, const std::string& content, const RunAs& runAs)
{
    UniqueFd fd(openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.Valid())
        return WinErrorFromErrno(errno);
    if (DWORD rc = WriteAll(fd.Get(), content))
        return rc;
    if (runAs.switchUser && fchown(fd.Get(), runAs.uid, runAs.gid) != 0)
        return WinErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

// The instance folder, private to the service's user, with its lock and start arguments. Everything in
// it is made while the folder is still the starter's; the folder itself is handed to the account last,
// so that root never acts inside a folder the account can already write.
DWORD CreateInstance(const std::string& folder, const RunAs& runAs, DWORD numArgs, const char** args,
                     std::string& dir)
{
    dir = folder + "/run-" + RandomId();
    if (mkdir(dir.c_str(), 0700) != 0)
        return WinErrorFromErrno(errno);
    UniqueFd dirFd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dirFd.Valid())
        return WinErrorFromErrno(errno);
    std::string argText;
    for (DWORD i = 0; i < numArgs && args; ++i) {
        argText += args[i] ? args[i] : "";
        argText += '\0';
    }
    if (DWORD rc = CreateInstanceFile(dirFd.Get(), "lock", "", runAs))
        return rc;
    if (DWORD rc = CreateInstanceFile(dirFd.Get(), "args", argText, runAs))
        return rc;
    if (runAs.switchUser && fchown(dirFd.Get(), runAs.uid, runAs.gid) != 0)
        return WinErrorFromErrno(errno);
    // The liveness lock: the starter's alone, locked by the service's process before it gives up root.
    UniqueFd alive(open(InstanceAlivePath(dir).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!alive.Valid())
        return WinErrorFromErrno(errno);
    // The service's account reads which instance is current (to control it, or to ask its status) but
    // cannot change it: the file stays the starter's, readable by the account's group. No one else
    // reads it.
    const std::string current = folder + "/current";
    if (DWORD rc = ReplaceFileContent(current, dir.substr(dir.rfind('/') + 1) + "\n"))
        return rc;
    const gid_t gid = runAs.switchUser ? runAs.gid : getegid();
    if (chown(current.c_str(), geteuid(), gid) != 0 || chmod(current.c_str(), 0640) != 0)
        return WinErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

struct Report {
    int tag;  // 'P': the service's pid; 'E': exec failed with errno value
    int value;
};

[[noreturn]] void RunService(int reportFd, int readyFd, const std::string& alivePath, const std::string& hostGroup,
                             const RunAs& runAs, const char* program, char** argv, char** envp)
{
    // Both pipes move above the standard streams and the fixed descriptors' numbers first.
    int report = fcntl(reportFd, F_DUPFD_CLOEXEC, 10);
    int ready = fcntl(readyFd, F_DUPFD_CLOEXEC, 10);
    // The liveness lock, opened and locked while this is still the starter: the service's account can
    // neither open the file nor, once the service's process is gone, hold its lock.
    int alive = open(alivePath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (alive >= 0 && (flock(alive, LOCK_EX | LOCK_NB) != 0 || (alive = fcntl(alive, F_DUPFD_CLOEXEC, 10)) < 0))
        alive = -1;
    setsid();
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    dup2(ready, kReadyFd);  // without close-on-exec: the service keeps it
    dup2(alive, kServiceAliveFd);  // the same; the service's process marks it close-on-exec at once
    umask(kServiceUmask);
    Report failure{'E', 0};
    // Into the instance's group while this is still the starter: nothing the service starts can leave it.
    int entered = 0;
    if (!hostGroup.empty()) {
        const int procs = open((hostGroup + "/cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC);
        entered = procs >= 0 && write(procs, "0", 1) == 1 ? 0 : -1;
        if (procs >= 0)
            close(procs);
    }
    if (entered != 0 || report < 0 || ready < 0 || alive < 0 || chdir("/") != 0 ||
        (runAs.switchUser && (setgroups(runAs.groups.size(), runAs.groups.data()) != 0 || setgid(runAs.gid) != 0 ||
                              setuid(runAs.uid) != 0))) {
        failure.value = errno;
        (void)!write(report, &failure, sizeof failure);
        _exit(127);
    }
    close_range(kServiceAliveFd + 1, static_cast<unsigned>(report - 1), 0);
    close_range(static_cast<unsigned>(report + 1), ~0U, 0);
    execve(program, argv, envp);
    failure.value = errno;
    (void)!write(report, &failure, sizeof failure);
    _exit(127);
}

// Reads the reports of the starting processes: the service's pid, or why its exec failed.
DWORD ReadReports(int fd, pid_t& servicePid)
{
    Report report{};
    while (read(fd, &report, sizeof report) == sizeof report) {
        if (report.tag == 'P')
            servicePid = report.value;
        else if (report.tag == 'E')
            return report.value == ENOEXEC ? ERROR_BAD_EXE_FORMAT : WinErrorFromErrno(report.value);
    }
    return ERROR_SUCCESS;
}

DWORD WaitUntilServing(int readyFd)
{
    pollfd p{readyFd, POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return ERROR_SERVICE_REQUEST_TIMEOUT;
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return ERROR_SERVICE_REQUEST_TIMEOUT;
        char byte = 0;
        ssize_t n = read(readyFd, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        return n == 1 ? ERROR_SUCCESS : ERROR_PROCESS_ABORTED;
    }
}
}  // namespace

DWORD StartServiceDetached(const std::string& folder, DWORD numArgs, const char** args)
{
    UniqueFd startLock(open((folder + "/start.lock").c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!startLock.Valid() || flock(startLock.Get(), LOCK_EX) != 0)
        return WinErrorFromErrno(errno);
    if (MarkedForDeletion(folder))
        return ERROR_SERVICE_MARKED_FOR_DELETE;
    ServiceRecord record;
    if (DWORD rc = ReadServiceRecord(folder, record))
        return rc;
    if (CurrentInstance(folder).running)
        return ERROR_SERVICE_ALREADY_RUNNING;
    RemoveEndedInstances(folder);

    RunAs runAs;
    if (DWORD rc = ResolveAccount(record.account, runAs))
        return rc;
    SplitCommand image = SplitWindowsCommandLine(record.imagePath);
    std::string program = image.program;
    std::replace(program.begin(), program.end(), '\\', '/');
    if (access(program.c_str(), F_OK) != 0)
        return WinErrorFromErrno(errno);

    std::string dir;
    if (DWORD rc = CreateInstance(folder, runAs, numArgs, args, dir))
        return rc;
    std::string group;
    if (DWORD rc = CreateInstanceGroup(dir, runAs.switchUser, runAs.uid, runAs.gid, group))
        return rc;
    const std::string hostGroup = group.empty() ? std::string() : InstanceHostGroup(group);

    std::vector<std::string> argStrings{image.program};
    argStrings.insert(argStrings.end(), image.args.begin(), image.args.end());
    std::vector<std::string> envStrings = ServiceEnvironment(runAs.switchUser ? runAs.uid : geteuid());
    envStrings.push_back(std::string(kServiceMarkerVariable) + "=" + dir);
    envStrings.push_back(std::string(kServiceReadyVariable) + "=" + std::to_string(kReadyFd));
    std::vector<char*> argv = NullTerminated(argStrings), envp = NullTerminated(envStrings);

    int reportPipe[2], readyPipe[2];
    if (pipe2(reportPipe, O_CLOEXEC) != 0)
        return WinErrorFromErrno(errno);
    UniqueFd reportRead(reportPipe[0]), reportWrite(reportPipe[1]);
    if (pipe2(readyPipe, O_CLOEXEC) != 0)
        return WinErrorFromErrno(errno);
    UniqueFd readyRead(readyPipe[0]), readyWrite(readyPipe[1]);

    // Two forks: the service is nobody's child here, so the caller never has to reap it.
    pid_t middle = fork();
    if (middle < 0)
        return WinErrorFromErrno(errno);
    if (middle == 0) {
        pid_t service = fork();
        if (service == 0)
            RunService(reportWrite.Get(), readyWrite.Get(), InstanceAlivePath(dir), hostGroup, runAs, program.c_str(),
                       argv.data(), envp.data());
        Report report{'P', static_cast<int>(service)};
        (void)!write(reportWrite.Get(), &report, sizeof report);
        _exit(service < 0 ? 1 : 0);
    }
    waitpid(middle, nullptr, 0);
    reportWrite.Reset();
    readyWrite.Reset();

    pid_t servicePid = 0;
    if (DWORD rc = ReadReports(reportRead.Get(), servicePid))
        return rc;
    // From here on the process itself says whether the instance runs, not a lock it could lose.
    if (servicePid > 0) {
        RecordInstanceProcess(dir, servicePid);
        // The pid alone, for a service manager above this one (systemd's PIDFile=).
        ReplaceFileContent(folder + "/host.pid", std::to_string(servicePid) + "\n", false);
    }
    DWORD rc = WaitUntilServing(readyRead.Get());
    if (rc == ERROR_SERVICE_REQUEST_TIMEOUT && servicePid > 0)
        kill(-servicePid, SIGKILL);  // its own session and group: it never connected, so end it
    return rc;
}
