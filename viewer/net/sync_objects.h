#pragma once
// The engine's mutex, with the gate event and wake timer that let another thread break into the
// worker's network wait and take the mutex from it within one pass.
#include <mutex>

#include "winapi/kernel/wait_objects.h"
#include "winapi/base/win_types.h"

struct SyncObjects {
    HANDLE mutex = nullptr;
    HANDLE wakeTimer = nullptr;  // automatic reset; slot 0 of the worker's wait
    HANDLE gateEvent = nullptr;  // manual reset, open (signalled) unless a thread is taking the mutex

    // Creates whichever object is still missing; 0 or the code of the first that cannot be created.
    DWORD EnsureCreated();
    void Close();

    // The gate stays closed while any thread is in AcquireWithWake: with two callers, the first must
    // not open it while the second still waits for the worker to hand the mutex over.
    DWORD CloseGate();
    DWORD OpenGate();

private:
    std::mutex m_creating;  // the worker and the UI thread may both be first
    std::mutex m_gateLock;
    unsigned m_wakers = 0;
};

class EngineLock {
public:
    EngineLock() = default;
    ~EngineLock() { Release(); }
    EngineLock(const EngineLock&) = delete;
    EngineLock& operator=(const EngineLock&) = delete;

    // For the worker's event processing: passes the gate, then takes the mutex.
    DWORD AcquireForEvents(SyncObjects& sync);
    // For every other engine operation: closes the gate, fires the wake timer so that a waiting
    // worker ends its pass, takes the mutex, and opens the gate again.
    DWORD AcquireWithWake(SyncObjects& sync);
    void Release();

private:
    HANDLE m_held = nullptr;
};
