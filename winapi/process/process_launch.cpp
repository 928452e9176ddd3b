#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "winapi/process/child_environment.h"
#include "winapi/errors/errors.h"
#include "winapi/process/module_path.h"
#include "winapi/process/pidfd.h"
#include "winapi/process/process.h"
#include "winapi/process/process_objects.h"
#include "winapi/base/unique_fd.h"
#include "winapi/process/command_line_words.h"
#include "winapi/process/process_starts.h"
#include "winapi/process/start_request.h"
#include "winapi/kernel/kernel_object.h"

namespace {
// The soft limit of open descriptors this process was started with, once it has raised its own.
std::atomic<bool> g_limitRaised{false};
rlimit g_startLimit{};  // a started program gets this limit, not the host's raised one
}  // namespace

bool StartDescriptorLimit(rlimit& limit)
{
    if (!g_limitRaised.load())
        return false;
    limit = g_startLimit;
    return true;
}

void SetFileCreationMask(unsigned mask) { umask(static_cast<mode_t>(mask & 0777)); }

void RaiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    g_startLimit = limit;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) == 0)
        g_limitRaised = true;
}

namespace {
std::string WithSlashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool IsExecutableFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The folder of the running program, with no slash at the end; empty when it cannot be had.
std::string OwnFolder()
{
    char self[4096];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    if (n == 0 || n >= sizeof self)
        return "";
    std::string path(self, n);
    return path.substr(0, path.rfind('/'));
}

// Where a bare name was found on PATH: a search costs two calls per folder of PATH, for every start.
// A name is searched again when PATH has changed or the file found is no longer the same executable
// file (replaced, removed, no longer executable); a program put meanwhile into an earlier folder of
// PATH is not seen until then.
struct FoundProgram {
    std::string path;  // PATH at the search
    std::string resolved;
    struct stat file {};
};
std::mutex g_foundLock;
std::map<std::string, FoundProgram> g_found;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool FoundBefore(const std::string& program, const std::string& path, std::string& resolved)
{
    std::lock_guard<std::mutex> hold(g_foundLock);
    const auto found = g_found.find(program);
    if (found == g_found.end() || found->second.path != path)
        return false;
    struct stat st {};
    if (stat(found->second.resolved.c_str(), &st) != 0 || !SameFile(st, found->second.file)) {
        g_found.erase(found);
        return false;
    }
    resolved = found->second.resolved;
    return true;
}

void Remember(const std::string& program, const std::string& path, const std::string& resolved)
{
    struct stat st {};
    if (resolved[0] != '/' || stat(resolved.c_str(), &st) != 0)
        return;  // a relative folder of PATH means another file from another working directory
    std::lock_guard<std::mutex> hold(g_foundLock);
    g_found[program] = FoundProgram{path, resolved, st};
}

// An absolute name is used as it is. A relative one with a folder is looked for first beside this
// program, where Windows looks first, else taken from the new process's working directory. A bare name
// is searched on PATH as execvp does.
DWORD ResolveProgram(const std::string& program, std::string& resolved)
{
    if (program.empty())
        return ERROR_FILE_NOT_FOUND;
    if (program.find('/') != std::string::npos) {
        resolved = program;
        if (program[0] != '/') {
            const std::string beside = OwnFolder() + "/" + program;
            if (!beside.empty() && beside[0] == '/' && IsExecutableFile(beside))
                resolved = beside;
        }
        return ERROR_SUCCESS;
    }
    const char* pathVar = std::getenv("PATH");
    std::string path = pathVar ? pathVar : "/bin:/usr/bin";
    if (FoundBefore(program, path, resolved))
        return ERROR_SUCCESS;
    bool sawDenied = false;
    size_t start = 0;
    for (;;) {
        size_t colon = path.find(':', start);
        std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (IsExecutableFile(candidate)) {
            resolved = candidate;
            Remember(program, path, resolved);
            return ERROR_SUCCESS;
        }
        if (access(candidate.c_str(), F_OK) == 0)
            sawDenied = true;
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    return sawDenied ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
}

bool HostHasTerminal()
{
    const UniqueFd tty(open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC));
    return tty.Valid();
}
}  // namespace

DWORD CodeForSpawnErrno(int err)
{
    if (err == ENOEXEC)
        return ERROR_BAD_EXE_FORMAT;
    return WinErrorFromErrno(err);
}

int NullDevice()
{
    static const UniqueFd null(open("/dev/null", O_RDWR | O_CLOEXEC));
    return null.Get();
}

namespace {
// The job of an extended start's attribute list; ERROR_SUCCESS with none.
DWORD JobOfStart(DWORD creationFlags, const STARTUPINFOA* startupInfo, std::shared_ptr<ProcessContainer>& job)
{
    if (!(creationFlags & EXTENDED_STARTUPINFO_PRESENT) || startupInfo == nullptr)
        return ERROR_SUCCESS;
    const auto* extended = reinterpret_cast<const STARTUPINFOEXA*>(startupInfo);
    const PROC_THREAD_ATTRIBUTE_LIST* list = extended->lpAttributeList;
    if (list == nullptr || list->jobCount == 0)
        return ERROR_SUCCESS;
    job = ObjectOf<ProcessContainer>(list->jobs[0]);
    return job ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
}  // namespace

DWORD MakeStartRequest(const char* applicationName, const char* commandLine, DWORD creationFlags,
                       const void* environment, const char* currentDirectory, const STARTUPINFOA* startupInfo,
                       StartRequest& request)
{
    if (applicationName == nullptr && commandLine == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (DWORD rc = JobOfStart(creationFlags, startupInfo, request.container))
        return rc;
    SplitCommand split = SplitWindowsCommandLine(commandLine ? commandLine : "");
    if (DWORD rc = ResolveProgram(WithSlashes(applicationName ? applicationName : split.program), request.program))
        return rc;
    if (currentDirectory != nullptr && *currentDirectory != '\0') {
        request.dir = WithSlashes(currentDirectory);
        struct stat st {};
        if (stat(request.dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return ERROR_DIRECTORY;
    }
    request.hidden = startupInfo != nullptr && (startupInfo->dwFlags & STARTF_USESHOWWINDOW) &&
                     startupInfo->wShowWindow == SW_HIDE;
    // A session of its own takes a hidden process away from a terminal the host has; without one (a
    // service started detached) its own process group does the same for a tenth of the start's cost
    // (a new session is a new scheduling group too).
    request.ownSession = request.hidden && HostHasTerminal();
    if (startupInfo != nullptr && (startupInfo->dwFlags & STARTF_USESTDHANDLES)) {
        request.stdOutput = startupInfo->stdOutputFd;
        request.stdError = startupInfo->stdErrorFd;
    }
    request.args.push_back(split.program);
    request.args.insert(request.args.end(), split.args.begin(), split.args.end());
    request.argv = NullTerminated(request.args);
    request.environment = environment != nullptr
                              ? EnvironmentFromBlock(static_cast<const char*>(environment), request.hidden)
                              : InheritedEnvironment(request.hidden);
    if (const char* instance = std::getenv("ORVNT_SERVICE_CONTROL"))
        request.environment.push_back(std::string(kInstanceVariable) + "=" + instance);
    if (request.container != nullptr) {
        const std::string entry = request.container->EnvironmentEntry();
        if (!entry.empty())
            request.environment.push_back(entry);
    }
    request.envp = NullTerminated(request.environment);
    return ERROR_SUCCESS;
}

namespace {

// The child's set-up as posix_spawn carries it out between its clone and exec. It has no step for a
// job or a descriptor limit: SpawnWhole applies those at once after the spawn.
class SpawnSetup {
public:
    explicit SpawnSetup(const ChildSetUp& plan)
    {
        posix_spawnattr_init(&m_attr);
        posix_spawn_file_actions_init(&m_actions);
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&m_attr, &all);
        posix_spawnattr_setsigmask(&m_attr, &none);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        flags |= plan.ownSession ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&m_attr, 0);
        for (int fd = 0; fd < 3; ++fd) {
            if (plan.nullByPath && (fd == 0 || plan.streams[fd] < 0))
                posix_spawn_file_actions_addopen(&m_actions, fd, "/dev/null", O_RDWR, 0);
            else if (plan.streams[fd] >= 0)
                posix_spawn_file_actions_adddup2(&m_actions, plan.streams[fd], fd);
        }
        posix_spawnattr_setflags(&m_attr, flags);
        if (plan.dir != nullptr)
            posix_spawn_file_actions_addchdir_np(&m_actions, plan.dir);
        posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawnattr_t* Attributes() const { return &m_attr; }
    const posix_spawn_file_actions_t* Actions() const { return &m_actions; }

private:
    posix_spawnattr_t m_attr;
    posix_spawn_file_actions_t m_actions;
};

}  // namespace

BOOL Fail(DWORD code)
{
    SetLastError(code);
    return 0;
}

ChildSetUp PlanChildSetUp(const StartRequest& request)
{
    ChildSetUp plan;
    if (request.hidden) {
        const int null = NullDevice();
        plan.nullByPath = null < 0;
        for (int& stream : plan.streams)
            stream = null;
    }
    if (request.stdOutput >= 0)
        plan.streams[1] = request.stdOutput;
    if (request.stdError >= 0)
        plan.streams[2] = request.stdError;
    plan.ownSession = request.ownSession;
    plan.dir = request.dir.empty() ? nullptr : request.dir.c_str();
    plan.setLimit = StartDescriptorLimit(plan.limit);
    plan.intoJob = request.container != nullptr;
    return plan;
}

BOOL SpawnWhole(StartRequest& request, PROCESS_INFORMATION* info)
{
    BecomeChildSubreaper();
    const ChildSetUp plan = PlanChildSetUp(request);
    SpawnSetup setup(plan);
    std::shared_lock<std::shared_mutex> noReaping(ReaperLock());
    pid_t pid = 0;
    if (int err = posix_spawn(&pid, request.program.c_str(), setup.Actions(), setup.Attributes(), request.argv.data(),
                              request.envp.data()))
        return Fail(CodeForSpawnErrno(err));
    if (plan.setLimit)
        prlimit(pid, RLIMIT_NOFILE, &plan.limit, nullptr);
    UniqueFd pidfd(PidfdOpen(pid));
    DWORD failure = pidfd.Valid() ? ERROR_SUCCESS : WinErrorFromErrno(errno);
    if (failure == ERROR_SUCCESS && plan.intoJob)
        failure = request.container->Entered(pid, false);
    if (failure != ERROR_SUCCESS) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return Fail(failure);
    }
    return Started(pid, std::move(pidfd), info);
}

BOOL CreateProcessA(const char* applicationName, const char* commandLine, void*, void*, BOOL inheritHandles,
                    DWORD creationFlags, void* environment, const char* currentDirectory,
                    const STARTUPINFOA* startupInfo, PROCESS_INFORMATION* info)
{
    if (info == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // One set-up of the child for every start where the system allows it: its wait for the program is
    // bounded, and it enters its job before its program runs.
    if (ChildrenCanLoadTogether()) {
        ProcessStarts one{ProcessStarts::OneStart{}};
        const std::size_t start = one.Start(applicationName, const_cast<char*>(commandLine), inheritHandles,
                                            creationFlags, environment, currentDirectory, startupInfo);
        return one.Finish(start, info);
    }
    StartRequest request;
    if (DWORD rc = MakeStartRequest(applicationName, commandLine, creationFlags, environment, currentDirectory,
                                    startupInfo, request))
        return Fail(rc);
    return SpawnWhole(request, info);
}

BOOL Started(pid_t pid, UniqueFd pidfd, PROCESS_INFORMATION* info)
{
    info->hProcess = TrackProcess(pid, std::move(pidfd));
    if (info->hProcess == nullptr)
        return Fail(GetLastError());
    info->hThread = nullptr;
    info->dwProcessId = static_cast<DWORD>(pid);
    info->dwThreadId = static_cast<DWORD>(pid);
    return 1;
}
