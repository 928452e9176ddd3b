#pragma once
// Events, mutexes and waitable timers, and the tick count, with the Windows calls' behaviour.
#include "winapi/base/win_types.h"
#if !defined(_WIN32)
// An event, set or not; an auto-reset event (manualReset false) is reset by the wait it releases.
HANDLE CreateEventA(void* attributes, BOOL manualReset, BOOL initialState, const char* name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
#endif
