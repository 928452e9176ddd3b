#include <fcntl.h>
#include <signal.h>
#include "pidfd.h"
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "errors.h"
#include "process.h"
#include "process_objects.h"
#include "unique_fd.h"
#include "windows_command_line.h"

extern char** environ;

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

// A name with a slash is used as it is; a bare name is searched on PATH as execvp does.
DWORD ResolveProgram(const std::string& program, std::string& resolved)
{
    if (program.empty())
        return ERROR_FILE_NOT_FOUND;
    if (program.find('/') != std::string::npos) {
        resolved = program;
        return ERROR_SUCCESS;
    }
    const char* pathVar = std::getenv("PATH");
    std::string path = pathVar ? pathVar : "/bin:/usr/bin";
    bool sawDenied = false;
    size_t start = 0;
    for (;;) {
        size_t colon = path.find(':', start);
        std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (IsExecutableFile(candidate)) {
            resolved = candidate;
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

std::vector<std::string> ChildEnvironment(bool hidden)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        // A hidden process gets no display to open windows on.
        if (hidden && (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0))
            continue;
        env.push_back(entry);
    }
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Between fork and exec only async-signal-safe calls; a failure is reported as its errno through the
// pipe, with the working directory's failure marked apart.
constexpr int kDirectoryFailure = -1;

[[noreturn]] void RunChild(int reportFd, bool hidden, const char* dir, const char* program, char** argv, char** envp)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &dfl, nullptr);

    if (hidden) {
        setsid();  // own session and group, and no controlling terminal
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            if (null > 2)
                close(null);
        }
    } else {
        setpgid(0, 0);
    }
    int report[2] = {0, 0};
    if (dir != nullptr && chdir(dir) != 0) {
        report[0] = kDirectoryFailure;
        report[1] = errno;
        (void)!write(reportFd, report, sizeof report);
        _exit(127);
    }
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    execve(program, argv, envp);
    report[1] = errno;
    (void)!write(reportFd, report, sizeof report);
    _exit(127);
}

DWORD CodeForExecErrno(int err)
{
    if (err == ENOEXEC)
        return ERROR_BAD_EXE_FORMAT;
    return WinErrorFromErrno(err);
}

DWORD ReadChildReport(int fd)
{
    int report[2] = {0, 0};
    ssize_t n;
    do {
        n = read(fd, report, sizeof report);
    } while (n < 0 && errno == EINTR);
    if (n != sizeof report)
        return ERROR_SUCCESS;  // the pipe closed at exec
    return report[0] == kDirectoryFailure ? ERROR_DIRECTORY : CodeForExecErrno(report[1]);
}

BOOL Fail(DWORD code)
{
    SetLastError(code);
    return 0;
}
}  // namespace

BOOL CreateProcessA(const char* applicationName, const char* commandLine, void*, void*, BOOL, DWORD, void*,
                    const char* currentDirectory, const STARTUPINFOA* startupInfo, PROCESS_INFORMATION* info)
{
    if (info == nullptr || (applicationName == nullptr && commandLine == nullptr))
        return Fail(ERROR_INVALID_PARAMETER);
    SplitCommand split = SplitWindowsCommandLine(commandLine ? commandLine : "");
    std::string program = WithSlashes(applicationName ? applicationName : split.program);
    std::string resolved;
    if (DWORD rc = ResolveProgram(program, resolved))
        return Fail(rc);

    std::string dir;
    if (currentDirectory != nullptr && *currentDirectory != '\0') {
        dir = WithSlashes(currentDirectory);
        struct stat st {};
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return Fail(ERROR_DIRECTORY);
    }
    bool hidden = startupInfo != nullptr && (startupInfo->dwFlags & STARTF_USESHOWWINDOW) &&
                  startupInfo->wShowWindow == SW_HIDE;

    std::vector<std::string> argStrings;
    argStrings.push_back(split.program);
    argStrings.insert(argStrings.end(), split.args.begin(), split.args.end());
    std::vector<char*> argv = Pointers(argStrings);
    std::vector<std::string> envStrings = ChildEnvironment(hidden);
    std::vector<char*> envp = Pointers(envStrings);

    BecomeChildSubreaper();
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return Fail(WinErrorFromErrno(errno));
    UniqueFd reportRead(report[0]), reportWrite(report[1]);

    std::lock_guard<std::mutex> noReaping(ReaperLock());
    pid_t pid = fork();
    if (pid < 0)
        return Fail(WinErrorFromErrno(errno));
    if (pid == 0)
        RunChild(reportWrite.Get(), hidden, dir.empty() ? nullptr : dir.c_str(), resolved.c_str(), argv.data(),
                 envp.data());
    reportWrite.Reset();
    UniqueFd pidfd(PidfdOpen(pid));
    DWORD failure = ReadChildReport(reportRead.Get());
    if (failure != ERROR_SUCCESS || !pidfd.Valid()) {
        if (failure == ERROR_SUCCESS)
            failure = WinErrorFromErrno(errno);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return Fail(failure);
    }
    info->hProcess = TrackProcess(pid, std::move(pidfd));
    info->hThread = nullptr;
    info->dwProcessId = static_cast<DWORD>(pid);
    info->dwThreadId = static_cast<DWORD>(pid);
    return 1;
}
