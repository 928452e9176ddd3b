#pragma once
// Waitable objects: mutexes, events, waitable timers and Winsock event objects share one handle type,
// so that one wait can cover socket events and the timer together.
#include <poll.h>

#include <vector>

#include "win_types.h"

class KernelObject {
public:
    virtual ~KernelObject() = default;
    // Whether the object is signalled now (a Winsock event first brings its sockets' events up to date).
    virtual bool IsSignalled() = 0;
    // A wait returned because of this object: an auto-reset object resets itself here.
    virtual void OnWaitSatisfied() {}
    // Descriptors whose readiness can make the object signalled, for a blocking wait on several objects.
    virtual void AddWakeDescriptors(std::vector<pollfd>& fds) = 0;
    // Blocks until signalled (WAIT_OBJECT_0) or the time-out passes (WAIT_TIMEOUT).
    virtual DWORD Wait(DWORD timeoutMs);
};

using HANDLE = KernelObject*;

DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
BOOL CloseHandle(HANDLE handle);

// Waits for any of the objects; returns the lowest signalled index (its wait is then satisfied),
// WAIT_TIMEOUT, or WAIT_FAILED with the last error set. Shared by the Winsock wait.
DWORD WaitForAnyObject(DWORD count, const HANDLE* handles, DWORD timeoutMs);
