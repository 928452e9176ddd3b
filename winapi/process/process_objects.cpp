#include "winapi/process/process_objects.h"

#include <poll.h>
#include <signal.h>
#include "winapi/process/pidfd.h"
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "winapi/errors/errors.h"
#include "winapi/process/process.h"
#include "winapi/process/process_tree.h"
#include "winapi/kernel/kernel_object.h"

namespace {
constexpr int kEndWaitMs = 5000;

struct ProcessState {
    pid_t pid = 0;
    UniqueFd pidfd;
    std::mutex lock;  // guards the fields below and every signal to the process or its group
    bool reaped = false;
    DWORD exitCode = STILL_ACTIVE;
    bool terminated = false;
    DWORD terminateCode = 0;
    ProcessEnd end;  // once reaped
    // The tree as it was when the quit request went out: a leader that obeys is reaped before the
    // termination comes, and its descendants that left its group would no longer be found below it.
    std::vector<UniqueFd> pinnedAtQuit;
    int openHandles = 0;  // guarded by g_registryLock
};

std::mutex g_registryLock;
std::map<pid_t, std::shared_ptr<ProcessState>> g_unreaped;  // started processes not yet reaped

// What a process handle refers to: signalled once the process has ended, reaped or not.
class ProcessObject : public KernelObject {
public:
    explicit ProcessObject(std::shared_ptr<ProcessState> state) : m_state(std::move(state))
    {
        std::lock_guard<std::mutex> hold(g_registryLock);
        ++m_state->openHandles;
    }
    ~ProcessObject() override
    {
        std::lock_guard<std::mutex> hold(g_registryLock);
        --m_state->openHandles;
    }
    const std::shared_ptr<ProcessState>& State() const { return m_state; }

    Acquisition TryAcquire() override
    {
        pollfd p{m_state->pidfd.Get(), POLLIN, 0};
        return poll(&p, 1, 0) > 0 ? Acquisition::kAcquired : Acquisition::kNone;
    }
    void AddWakeDescriptors(std::vector<pollfd>& fds) override { fds.push_back({m_state->pidfd.Get(), POLLIN, 0}); }

private:
    std::shared_ptr<ProcessState> m_state;
};

std::shared_ptr<ProcessState> StateOf(HANDLE handle)
{
    std::shared_ptr<ProcessObject> object = ObjectOf<ProcessObject>(handle);
    return object ? object->State() : nullptr;
}

// A started process that some handle still refers to.
bool Held(pid_t pid)
{
    std::lock_guard<std::mutex> hold(g_registryLock);
    auto it = g_unreaped.find(pid);
    return it != g_unreaped.end() && it->second->openHandles > 0;
}

std::shared_ptr<ProcessState> UnreapedByPid(pid_t pid)
{
    std::lock_guard<std::mutex> hold(g_registryLock);
    auto it = g_unreaped.find(pid);
    return it == g_unreaped.end() ? nullptr : it->second;
}

// With obj.lock held. Reaps the process if it has ended; blocking waits until it has.
void TryReap(ProcessState& obj, bool blocking)
{
    if (obj.reaped)
        return;
    siginfo_t info{};
    int rc = waitid(static_cast<idtype_t>(kWaitForPidfd), static_cast<id_t>(obj.pidfd.Get()), &info,
                    WEXITED | (blocking ? 0 : WNOHANG));
    if (rc != 0 && errno != ECHILD)
        return;
    if (rc == 0 && info.si_pid == 0)
        return;  // still running
    obj.reaped = true;
    if (rc == 0) {
        obj.end.signalled = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
        obj.end.coreDumped = info.si_code == CLD_DUMPED;
        (obj.end.signalled ? obj.end.signal : obj.end.status) = info.si_status;
    }
    if (obj.terminated)
        obj.exitCode = obj.terminateCode;
    else if (rc == 0 && info.si_code == CLD_EXITED)
        obj.exitCode = static_cast<DWORD>(info.si_status);
    else
        obj.exitCode = rc == 0 ? 128 + static_cast<DWORD>(info.si_status) : 0;
    std::lock_guard<std::mutex> hold(g_registryLock);
    auto it = g_unreaped.find(obj.pid);
    if (it != g_unreaped.end() && it->second.get() == &obj)
        g_unreaped.erase(it);
}
}  // namespace

std::shared_mutex& ReaperLock()
{
    static std::shared_mutex lock;
    return lock;
}

void BecomeChildSubreaper()
{
    static std::once_flag once;
    std::call_once(once, [] { prctl(PR_SET_CHILD_SUBREAPER, 1); });
}

HANDLE TrackProcess(pid_t pid, UniqueFd pidfd)
{
    auto state = std::make_shared<ProcessState>();
    state->pid = pid;
    state->pidfd = std::move(pidfd);
    HANDLE handle = OpenHandle(std::make_shared<ProcessObject>(state));
    if (handle == nullptr) {
        // Nothing could refer to it: it goes at once rather than run unseen.
        PidfdSendSignal(state->pidfd.Get(), SIGKILL);
        waitpid(pid, nullptr, 0);
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(g_registryLock);
    g_unreaped[pid] = state;
    return handle;
}

void ReapEndedChildren()
{
    std::lock_guard<std::shared_mutex> reaper(ReaperLock());
    for (;;) {
        siginfo_t info{};
        if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
            return;
        if (auto obj = UnreapedByPid(info.si_pid)) {
            std::lock_guard<std::mutex> hold(obj->lock);
            TryReap(*obj, false);
        } else {
            waitpid(info.si_pid, nullptr, WNOHANG);
        }
    }
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode)
{
    auto obj = StateOf(process);
    if (!obj || exitCode == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    {
        std::lock_guard<std::mutex> hold(obj->lock);
        TryReap(*obj, false);
        *exitCode = obj->reaped ? obj->exitCode : STILL_ACTIVE;
    }
    ReapEndedChildren();
    return 1;
}

BOOL GetProcessEnd(HANDLE process, ProcessEnd* end)
{
    auto obj = StateOf(process);
    if (!obj || end == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    std::lock_guard<std::mutex> hold(obj->lock);
    TryReap(*obj, false);
    if (!obj->reaped) {
        SetLastError(ERROR_BUSY);
        return 0;
    }
    *end = obj->end;
    return 1;
}

BOOL TerminateProcess(HANDLE process, unsigned exitCode)
{
    auto obj = StateOf(process);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    {
        std::lock_guard<std::mutex> hold(obj->lock);
        TryReap(*obj, false);
        if (!obj->reaped) {
            obj->terminated = true;
            obj->terminateCode = exitCode;
            // Pin the whole tree first: once the leader dies its children are no longer below it.
            std::vector<UniqueFd> tree = PinDescendants(obj->pid);
            kill(-obj->pid, SIGKILL);
            PidfdSendSignal(obj->pidfd.Get(), SIGKILL);
            KillPinned(tree, kEndWaitMs);
            pollfd p{obj->pidfd.Get(), POLLIN, 0};
            poll(&p, 1, kEndWaitMs);
            TryReap(*obj, false);
        }
        KillPinned(obj->pinnedAtQuit, kEndWaitMs);
        obj->pinnedAtQuit.clear();
    }
    ReapEndedChildren();
    return 1;
}

BOOL PostThreadMessageA(DWORD threadId, unsigned message, std::uintptr_t, std::intptr_t)
{
    auto obj = UnreapedByPid(static_cast<pid_t>(threadId));
    if (!obj || message != WM_QUIT) {
        SetLastError(obj ? ERROR_INVALID_PARAMETER : ERROR_INVALID_THREAD_ID);
        return 0;
    }
    std::lock_guard<std::mutex> hold(obj->lock);
    if (obj->reaped) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return 0;
    }
    obj->pinnedAtQuit = PinDescendants(obj->pid);
    // The group id is the leader's pid, which stays reserved while the leader is unreaped.
    if (kill(-obj->pid, SIGTERM) != 0)
        PidfdSendSignal(obj->pidfd.Get(), SIGTERM);
    return 1;
}

void TerminateOrphans()
{
    for (int round = 0; round < 10; ++round) {
        std::vector<UniqueFd> orphans;
        for (pid_t child : ChildrenOf(getpid())) {
            if (Held(child))
                continue;
            UniqueFd fd(PidfdOpen(child));
            if (!fd.Valid())
                continue;
            std::vector<UniqueFd> tree = PinDescendants(child);
            orphans.push_back(std::move(fd));
            for (UniqueFd& d : tree)
                orphans.push_back(std::move(d));
        }
        if (orphans.empty())
            break;
        KillPinned(orphans, kEndWaitMs);
        ReapEndedChildren();
    }
    ReapEndedChildren();
}

DWORD GetProcessId(HANDLE process)
{
    const auto object = ObjectOf<ProcessObject>(process);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(object->State()->pid);
}
