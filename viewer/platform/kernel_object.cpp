#include "platform/kernel_object.h"

#include <cerrno>
#include <chrono>

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs)
{
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return WaitForAnyObject(1, &handle, timeoutMs);
}

BOOL CloseHandle(HANDLE handle)
{
    if (handle == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    delete handle;
    return 1;
}

DWORD WaitForAnyObject(DWORD count, const HANDLE* handles, DWORD timeoutMs)
{
    if (count == 0 || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    for (DWORD i = 0; i < count; ++i)
        if (handles[i] == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    using Clock = std::chrono::steady_clock;
    const bool forever = timeoutMs == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : timeoutMs);
    std::vector<pollfd> fds;
    for (;;) {
        for (DWORD i = 0; i < count; ++i)
            switch (handles[i]->TryAcquire()) {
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
        for (DWORD i = 0; i < count; ++i)
            handles[i]->AddWakeDescriptors(fds);
        const int polled = poll(fds.data(), fds.size(), waitMs);
        const int pollErrno = errno;
        for (DWORD i = 0; i < count; ++i)
            handles[i]->EndWake();
        if (polled < 0 && pollErrno != EINTR) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
}
