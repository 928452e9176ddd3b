#include <cerrno>
#include <chrono>

#include "winapi/errors/errors.h"
#include "winapi/kernel/kernel_object.h"
#include "winapi/kernel/wait_objects.h"

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs) { return WaitForMultipleObjects(1, &handle, 0, timeoutMs); }

namespace {
DWORD WaitOnObjects(DWORD count, const HANDLE* handles, DWORD timeoutMs)
{
    std::vector<std::shared_ptr<KernelObject>> objects;
    if (!ObjectsOf(count, handles, objects)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    using Clock = std::chrono::steady_clock;
    const bool forever = timeoutMs == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    std::vector<pollfd> fds;
    std::vector<size_t> firstFd(count + 1, 0);  // object i's descriptors: [firstFd[i], firstFd[i + 1])
    // After a poll that woke, only the objects behind a ready descriptor can have become signalled:
    // asking only those keeps a wake-up over a thousand processes from costing a thousand calls.
    bool askAll = true;
    const auto mayBeSignalled = [&](DWORD i) {
        if (askAll)
            return true;
        for (size_t f = firstFd[i]; f < firstFd[i + 1]; ++f)
            if (fds[f].revents != 0)
                return true;
        return false;
    };
    for (;;) {
        for (DWORD i = 0; i < count; ++i)
            if (mayBeSignalled(i))
                switch (objects[i]->TryAcquire()) {
            case KernelObject::Acquisition::kAcquired:
                return WAIT_OBJECT_0 + i;
            case KernelObject::Acquisition::kAbandoned:
                return WAIT_ABANDONED_0 + i;
            case KernelObject::Acquisition::kNone:
                break;
            }
        int waitMs = -1;
        if (!forever) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return WAIT_TIMEOUT;
            waitMs = static_cast<int>(left);
        }
        fds.clear();
        for (DWORD i = 0; i < count; ++i) {
            firstFd[i] = fds.size();
            objects[i]->AddWakeDescriptors(fds);
        }
        firstFd[count] = fds.size();
        const int polled = poll(fds.data(), fds.size(), waitMs);
        const int pollErrno = errno;
        askAll = polled <= 0;
        for (DWORD i = 0; i < count; ++i)
            objects[i]->EndWake();
        if (polled < 0 && pollErrno != EINTR) {
            SetLastError(WinErrorFromErrno(pollErrno));
            return WAIT_FAILED;
        }
    }
}
}  // namespace

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs)
{
    if (waitAll || count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return WaitOnObjects(count, handles, timeoutMs);
}

// Every object here waits on descriptors, so one poll takes any number of them: no group threads, and
// a wait over a thousand processes costs one system call per wake-up.
DWORD WaitForAnyObject(DWORD count, const HANDLE* handles, DWORD timeoutMs)
{
    if (count == 0 || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return WaitOnObjects(count, handles, timeoutMs);
}
