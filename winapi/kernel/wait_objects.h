#pragma once
#if defined(_WIN32)
#include "winapi/base/win_types.h"

// WaitForMultipleObjects (waitAll false) over any number of objects: above MAXIMUM_WAIT_OBJECTS the
// objects are waited on in groups, each by a thread of its own. Only the reported object's signal is
// taken: an auto-reset event another group took is set again. Above MAXIMUM_WAIT_OBJECTS the objects
// must be processes, threads or events (a semaphore's or mutex's count could not be given back).
DWORD WaitForAnyObject(DWORD count, const HANDLE* handles, DWORD timeoutMs);
#else
// Event objects, and a wait for the first of several objects: processes (signalled once ended) and
// events. The supervisor's watcher waits on every supervised process and its own wake-up event at once.
#include <cstdint>

#include "winapi/base/win_types.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;

// An event, set or not; an auto-reset event (manualReset false) is reset by the wait it releases.
HANDLE CreateEventA(void* attributes, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);

// Waits up to timeoutMs (INFINITE: for ever) until one of the objects is signalled: WAIT_OBJECT_0 + i
// for the lowest such i, WAIT_TIMEOUT, or WAIT_FAILED (ERROR_INVALID_HANDLE for a null or closed handle).
// Only waitAll false is supported. Unlike Windows, there is no limit of 64 objects.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs);

// Closes an event; false when the handle is not an event (the caller then tries the other kinds).
bool CloseEventHandle(HANDLE handle);

inline DWORD WaitForAnyObject(DWORD count, const HANDLE* handles, DWORD timeoutMs)
{
    return WaitForMultipleObjects(count, handles, 0, timeoutMs);
}
#endif
