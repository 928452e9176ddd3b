#pragma once
#if defined(_WIN32)
#include "platform/win_types.h"

// Waits for any of the objects: the lowest signalled index, as the Linux layer's call answers.
inline DWORD WaitForAnyObject(DWORD count, const HANDLE* handles, DWORD timeoutMs)
{
    return WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
}
#else
// Waitable objects: mutexes, events, waitable timers and Winsock event objects share one handle type,
// so that one wait can cover socket events and the timer together.
#include <poll.h>

#include <vector>

#include "platform/win_types.h"

class KernelObject {
public:
    enum class Acquisition { kNone, kAcquired, kAbandoned };

    virtual ~KernelObject() = default;
    // Satisfies a wait on the object if it is signalled now, as one step, so that one signal releases
    // one waiter: an auto-reset object resets itself, a mutex becomes the caller's (kAbandoned when its
    // last owner ended without releasing it). A Winsock event first brings its sockets' events up to date.
    virtual Acquisition TryAcquire() = 0;
    // Descriptors whose readiness can make the object signalled, for a blocking wait on several objects;
    // EndWake follows once that wait is over.
    virtual void AddWakeDescriptors(std::vector<pollfd>& fds) = 0;
    virtual void EndWake() {}
};

using HANDLE = KernelObject*;

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
BOOL CloseHandle(HANDLE handle);

// Waits for any of the objects; returns the lowest signalled index (its wait is then satisfied), as
// WAIT_OBJECT_0 + i or WAIT_ABANDONED_0 + i, WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
// Shared by the Winsock wait.
DWORD WaitForAnyObject(DWORD count, const HANDLE* handles, DWORD timeoutMs);
#endif
