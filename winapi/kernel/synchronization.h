#pragma once
// Events, mutexes and waitable timers, and the tick count, with the Windows calls' behaviour.
#include "winapi/base/win_types.h"
#if !defined(_WIN32)
// An event, set or not; an auto-reset event (manualReset false) is reset by the wait it releases.
HANDLE CreateEventA(void* attributes, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// A mutex: owned by one thread, which may take it again (counted); a wait on a mutex whose owner ended
// without releasing it gets WAIT_ABANDONED_0 + i and the mutex.
HANDLE CreateMutexA(void* attributes, BOOL initialOwner, const char* name);
BOOL ReleaseMutex(HANDLE mutex);

// A one-shot timer: signalled when its due time has passed, until one wait consumes the signal
// (automatic reset) or for good (manual reset). A negative due time is relative, in 100 ns units;
// setting the timer again replaces the due time and clears the signal.
HANDLE CreateWaitableTimerA(void* attributes, BOOL manualReset, const char* name);
BOOL SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* dueTime, LONG period, void* completionRoutine,
                      void* completionArgument, BOOL resume);

// Milliseconds since an arbitrary start, wrapping at 2^32. Tests may replace the source.
DWORD GetTickCount();
using TickSource = DWORD (*)();
void SetTickSource(TickSource source);  // null restores the system's
#endif
