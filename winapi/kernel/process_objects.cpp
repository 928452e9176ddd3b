#include "winapi/kernel/process_objects.h"

#include <poll.h>
#include <signal.h>
#include "winapi/kernel/pidfd.h"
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
#include "winapi/kernel/process_tree.h"
#include "winapi/kernel/wait_objects.h"

namespace {
constexpr int kEndWaitMs = 5000;

struct ProcessObject {
    pid_t pid = 0;
    UniqueFd pidfd;
    std::mutex lock;  // guards the fields below and every signal to the process or its group
    bool reaped = false;
    DWORD exitCode = STILL_ACTIVE;
    bool terminated = false;
    DWORD terminateCode = 0;
    // The tree as it was when the quit request went out: a leader that obeys is reaped before the
    // termination comes, and its descendants that left its group would no longer be found below it.
    std::vector<UniqueFd> pinnedAtQuit;
    int openHandles = 0;  // guarded by g_registryLock
};

struct ProcessHandle {
    std::shared_ptr<ProcessObject> object;
};

std::mutex g_registryLock;
std::map<pid_t, std::shared_ptr<ProcessObject>> g_unreaped;  // started processes not yet reaped
std::set<ProcessHandle*> g_handles;

std::shared_ptr<ProcessObject> ObjectOf(HANDLE handle)
{
    std::lock_guard<std::mutex> hold(g_registryLock);
    auto* h = static_cast<ProcessHandle*>(handle);
    if (h == nullptr || !g_handles.count(h))
        return nullptr;
    return h->object;
}

// A started process that some handle still refers to.
bool Held(pid_t pid)
{
    std::lock_guard<std::mutex> hold(g_registryLock);
    auto it = g_unreaped.find(pid);
    return it != g_unreaped.end() && it->second->openHandles > 0;
}

std::shared_ptr<ProcessObject> UnreapedByPid(pid_t pid)
{
    std::lock_guard<std::mutex> hold(g_registryLock);
    auto it = g_unreaped.find(pid);
    return it == g_unreaped.end() ? nullptr : it->second;
}

// With obj.lock held. Reaps the process if it has ended; blocking waits until it has.
void TryReap(ProcessObject& obj, bool blocking)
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

std::mutex& ReaperLock()
{
    static std::mutex lock;
    return lock;
}

void BecomeChildSubreaper()
{
    static std::once_flag once;
    std::call_once(once, [] { prctl(PR_SET_CHILD_SUBREAPER, 1); });
}

HANDLE TrackProcess(pid_t pid, UniqueFd pidfd)
{
    auto obj = std::make_shared<ProcessObject>();
    obj->pid = pid;
    obj->pidfd = std::move(pidfd);
    auto* handle = new ProcessHandle{obj};
    std::lock_guard<std::mutex> hold(g_registryLock);
    obj->openHandles = 1;
    g_unreaped[pid] = obj;
    g_handles.insert(handle);
    return handle;
}

void ReapEndedChildren()
{
    std::lock_guard<std::mutex> reaper(ReaperLock());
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
    auto obj = ObjectOf(process);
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

DWORD WaitForSingleObject(HANDLE process, DWORD timeoutMs)
{
    auto obj = ObjectOf(process);
    if (!obj) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // The pidfd becomes readable when the process ends, whether or not it has been reaped yet.
    pollfd p{obj->pidfd.Get(), POLLIN, 0};
    int rc;
    while ((rc = poll(&p, 1, static_cast<int>(std::min<DWORD>(timeoutMs, 0x7FFFFFFF)))) < 0 && errno == EINTR) {
    }
    return rc > 0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL TerminateProcess(HANDLE process, unsigned exitCode)
{
    auto obj = ObjectOf(process);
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

std::shared_ptr<const void> ProcessPollFd(HANDLE process, int& fd)
{
    std::shared_ptr<ProcessObject> obj = ObjectOf(process);
    fd = obj ? obj->pidfd.Get() : -1;
    return obj;
}

BOOL CloseHandle(HANDLE handle)
{
    if (CloseEventHandle(handle))
        return 1;
    std::lock_guard<std::mutex> hold(g_registryLock);
    auto* h = static_cast<ProcessHandle*>(handle);
    if (h == nullptr || g_handles.erase(h) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    --h->object->openHandles;
    delete h;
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
