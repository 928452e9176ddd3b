#pragma once
// Waiting on handles. WaitForAnyObject is the layer's own, on both builds: the wait for the first of
// any number of objects, past the 64 that one Windows wait can take.
#include "winapi/base/win_types.h"
#if !defined(_WIN32)
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Waits up to timeoutMs (INFINITE: for ever) until one of the objects is signalled and takes that
// signal: WAIT_OBJECT_0 + i for the lowest such i (WAIT_ABANDONED_0 + i for a mutex whose owner ended
// without releasing it), WAIT_TIMEOUT, or WAIT_FAILED: ERROR_INVALID_HANDLE for a null, closed or
// foreign handle, ERROR_INVALID_PARAMETER for no objects, more than MAXIMUM_WAIT_OBJECTS, or waitAll.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs);
DWORD WaitForSingleObject(HANDLE handle, DWORD timeoutMs);
#endif

// WaitForMultipleObjects (waitAll false) over any number of objects. On Windows, above
// MAXIMUM_WAIT_OBJECTS the objects are waited on in groups, each by a thread of its own, and only the
// reported object's signal is taken: an auto-reset event another group took is set again; there the
// objects must be processes, threads or events (a semaphore's or mutex's count could not be given
// back). On Linux one wait takes them all.
DWORD WaitForAnyObject(DWORD count, const HANDLE* handles, DWORD timeoutMs);
