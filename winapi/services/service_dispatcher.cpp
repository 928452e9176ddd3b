#include "winapi/services/service_dispatcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "winapi/errors/errors.h"
#include "winapi/files/file_io.h"
#include "winapi/services/service_control_channel.h"
#include "winapi/services/service_database.h"
#include "winapi/kernel/thread.h"
#include "winapi/base/unique_fd.h"

namespace {
struct Dispatcher {
    std::string instanceDir;
    // Written when the service reports itself stopped, from whichever thread: the loop waits on it.
    UniqueFd stoppedWake;
    std::atomic<LPHANDLER_FUNCTION> handler{nullptr};
    std::mutex statusLock;
    SERVICE_STATUS status{};
};

Dispatcher g_dispatcher;
std::atomic<bool> g_serving{false};

struct MainArgs {
    LPSERVICE_MAIN_FUNCTIONA main;
    std::vector<std::string> strings;
    std::vector<char*> pointers;
};

void RunServiceMain(void* raw)
{
    auto* args = static_cast<MainArgs*>(raw);
    args->main(static_cast<DWORD>(args->strings.size()), args->pointers.data());
}

std::vector<std::string> StartArguments(const std::string& serviceName, const std::string& instanceDir)
{
    std::vector<std::string> args{serviceName};
    std::string text;
    if (ReadWholeFile(InstanceArgsPath(instanceDir), text) == ERROR_SUCCESS) {
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\0', pos);
            args.push_back(text.substr(pos, end - pos));
            pos = end == std::string::npos ? text.size() : end + 1;
        }
    }
    return args;
}

SERVICE_STATUS CurrentStatus()
{
    std::lock_guard<std::mutex> hold(g_dispatcher.statusLock);
    return g_dispatcher.status;
}

// Which controls the handler sees: stop, pause/continue, shutdown, parameter and binding changes only
// when the service accepts them (as Windows delivers them); every other code always.
DWORD Admissible(DWORD code, const SERVICE_STATUS& status)
{
    if (g_dispatcher.handler.load() == nullptr || status.dwCurrentState == SERVICE_STOP_PENDING ||
        status.dwCurrentState == SERVICE_STOPPED)
        return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
    DWORD needed = 0;
    if (code == SERVICE_CONTROL_STOP)
        needed = SERVICE_ACCEPT_STOP;
    else if (code == SERVICE_CONTROL_PAUSE || code == SERVICE_CONTROL_CONTINUE)
        needed = SERVICE_ACCEPT_PAUSE_CONTINUE;
    else if (code == SERVICE_CONTROL_SHUTDOWN)
        needed = SERVICE_ACCEPT_SHUTDOWN;
    else if (code == SERVICE_CONTROL_PARAMCHANGE)
        needed = SERVICE_ACCEPT_PARAMCHANGE;
    else if (code >= SERVICE_CONTROL_NETBINDADD && code <= SERVICE_CONTROL_NETBINDDISABLE)
        needed = SERVICE_ACCEPT_NETBINDCHANGE;
    if (needed != 0 && !(status.dwControlsAccepted & needed))
        return ERROR_INVALID_SERVICE_CONTROL;
    return ERROR_SUCCESS;
}

// A termination request, taken from a descriptor so that it reaches the dispatcher's loop; invalid when
// the signal is not blocked (the process did not ask for it).
UniqueFd TerminationRequests()
{
    sigset_t blocked;
    if (pthread_sigmask(SIG_BLOCK, nullptr, &blocked) != 0 || !sigismember(&blocked, SIGTERM))
        return UniqueFd();
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    return UniqueFd(signalfd(-1, &term, SFD_CLOEXEC | SFD_NONBLOCK));
}

enum class Next { kControl, kTermination, kNothingYet };

// Waits until a control connects, a termination request came (request taken), the service reported
// itself stopped, or timeoutMs passed.
Next NextEvent(int listener, int terminations, int timeoutMs)
{
    pollfd fds[3] = {{listener, POLLIN, 0}, {g_dispatcher.stoppedWake.Get(), POLLIN, 0}, {terminations, POLLIN, 0}};
    int ready;
    while ((ready = poll(fds, terminations >= 0 ? 3 : 2, timeoutMs)) < 0) {
        if (errno != EINTR)
            return Next::kControl;  // the accept that follows fails and ends the loop
    }
    if (ready == 0 || (fds[1].revents & POLLIN))
        return Next::kNothingYet;
    if (terminations >= 0 && (fds[2].revents & POLLIN)) {
        signalfd_siginfo info;
        (void)!read(terminations, &info, sizeof info);
        return Next::kTermination;
    }
    return Next::kControl;
}

void SignalReady()
{
    const char* readyFd = std::getenv(kServiceReadyVariable);
    if (readyFd == nullptr)
        return;
    int number = std::atoi(readyFd);
    if (number <= 2)
        return;  // never a standard stream
    UniqueFd fd(number);
    char ready = 'R';
    (void)!write(fd.Get(), &ready, 1);
}
}  // namespace

DWORD PublishServiceFile(const char* name, const std::string& content)
{
    if (!g_serving || g_dispatcher.instanceDir.empty() || name == nullptr || std::strchr(name, '/') != nullptr)
        return ERROR_FAILED_SERVICE_CONTROLLER_CONNECT;
    return ReplaceFileContent(g_dispatcher.instanceDir + "/" + name, content, false);
}

BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* table)
{
    if (table == nullptr || table[0].lpServiceName == nullptr || table[0].lpServiceProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const char* instance = std::getenv(kServiceMarkerVariable);
    if (instance == nullptr || g_serving.exchange(true)) {
        SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
        return 0;
    }
    g_dispatcher.instanceDir = instance;
    // The service's account must not inspect this process (ptrace, pidfd_getfd): it would take the
    // liveness lock, or act as the process towards root's commands.
    prctl(PR_SET_DUMPABLE, 0);
    // Held for this process's life, and never handed to the processes it starts.
    fcntl(kServiceAliveFd, F_SETFD, FD_CLOEXEC);
    // Held for the life of this process: it tells the manager that the service's process is there.
    g_dispatcher.stoppedWake.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    UniqueFd lock(open(InstanceLockPath(g_dispatcher.instanceDir).c_str(), O_RDWR | O_CLOEXEC));
    UniqueFd listener;
    DWORD rc = g_dispatcher.stoppedWake.Valid() && lock.Valid() && flock(lock.Get(), LOCK_EX | LOCK_NB) == 0 ? ListenForControls(g_dispatcher.instanceDir, listener)
                                                                        : ERROR_FAILED_SERVICE_CONTROLLER_CONNECT;
    if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return 0;
    }
    {
        std::lock_guard<std::mutex> hold(g_dispatcher.statusLock);
        g_dispatcher.status = {SERVICE_WIN32_OWN_PROCESS, SERVICE_START_PENDING, 0, 0, 0, 0, 0};
        WriteStatusFile(g_dispatcher.instanceDir, g_dispatcher.status);
    }
    MainArgs args{table[0].lpServiceProc, StartArguments(table[0].lpServiceName, g_dispatcher.instanceDir), {}};
    for (std::string& s : args.strings)
        args.pointers.push_back(s.data());
    args.pointers.push_back(nullptr);

    Thread serviceMain;
    if (DWORD started = serviceMain.Start(&RunServiceMain, &args)) {
        SetLastError(started);
        return 0;
    }
    UniqueFd terminations = TerminationRequests();
    SignalReady();
    // A termination request is the same as a stop control from the manager. One that comes before the
    // service accepts a stop (while it starts) is kept, and carried out as soon as it does: dropping it
    // would leave the service running after, say, systemd's stop.
    bool stopWanted = false;
    constexpr int kStopRecheckMs = 20;
    while (CurrentStatus().dwCurrentState != SERVICE_STOPPED) {
        if (stopWanted && CurrentStatus().dwCurrentState == SERVICE_STOP_PENDING)
            stopWanted = false;  // already stopping
        if (stopWanted && Admissible(SERVICE_CONTROL_STOP, CurrentStatus()) == ERROR_SUCCESS) {
            stopWanted = false;
            g_dispatcher.handler.load()(SERVICE_CONTROL_STOP);
            continue;
        }
        const Next next = NextEvent(listener.Get(), terminations.Get(), stopWanted ? kStopRecheckMs : -1);
        if (next == Next::kTermination)
            stopWanted = true;
        if (next != Next::kControl)
            continue;
        DWORD code = 0;
        UniqueFd conn = AcceptControl(listener.Get(), code);
        if (!conn.Valid()) {
            // Nobody can reach the service any more: it stops rather than run on out of reach.
            if (Admissible(SERVICE_CONTROL_STOP, CurrentStatus()) == ERROR_SUCCESS)
                g_dispatcher.handler.load()(SERVICE_CONTROL_STOP);
            break;
        }
        ControlReply reply{code == kStatusQuery ? ERROR_SUCCESS : Admissible(code, CurrentStatus()), {}};
        if (reply.result == ERROR_SUCCESS && code != kStatusQuery)
            g_dispatcher.handler.load()(code);
        reply.status = CurrentStatus();
        SendControlReply(conn.Get(), reply);
    }
    serviceMain.Join();
    listener.Reset();
    std::string serviceFolder = g_dispatcher.instanceDir.substr(0, g_dispatcher.instanceDir.rfind('/'));
    if (MarkedForDeletion(serviceFolder))
        RemoveServiceFolder(serviceFolder);
    return 1;
}

void BlockTerminationSignals()
{
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, nullptr);
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerA(const char* serviceName, LPHANDLER_FUNCTION handler)
{
    if (!g_serving.load()) {
        SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
        return nullptr;
    }
    if (serviceName == nullptr || handler == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    g_dispatcher.handler.store(handler);
    return &g_dispatcher;
}

BOOL SetServiceStatus(SERVICE_STATUS_HANDLE handle, const SERVICE_STATUS* status)
{
    if (handle != &g_dispatcher || status == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::lock_guard<std::mutex> hold(g_dispatcher.statusLock);
    g_dispatcher.status = *status;
    DWORD rc = WriteStatusFile(g_dispatcher.instanceDir, *status);
    if (status->dwCurrentState == SERVICE_STOPPED) {
        const std::uint64_t one = 1;
        (void)!write(g_dispatcher.stoppedWake.Get(), &one, sizeof one);
    }
    if (rc != ERROR_SUCCESS) {
        SetLastError(rc);
        return 0;
    }
    return 1;
}
