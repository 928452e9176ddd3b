#include "net/sync_objects.h"

#include "winapi/errors/errors.h"
#include "winapi/kernel/synchronization.h"

DWORD SyncObjects::EnsureCreated()
{
    std::lock_guard<std::mutex> hold(m_creating);
    if (gateEvent == nullptr && (gateEvent = CreateEventA(nullptr, 1, 1, nullptr)) == nullptr)
        return GetLastError();
    if (wakeTimer == nullptr && (wakeTimer = CreateWaitableTimerA(nullptr, 0, nullptr)) == nullptr)
        return GetLastError();
    if (mutex == nullptr && (mutex = CreateMutexA(nullptr, 0, nullptr)) == nullptr)
        return GetLastError();
    return ERROR_SUCCESS;
}

void SyncObjects::Close()
{
    std::lock_guard<std::mutex> hold(m_creating);
    for (HANDLE* h : {&gateEvent, &wakeTimer, &mutex}) {
        if (*h != nullptr)
            CloseHandle(*h);
        *h = nullptr;
    }
}

DWORD SyncObjects::CloseGate()
{
    std::lock_guard<std::mutex> hold(m_gateLock);
    if (!ResetEvent(gateEvent))
        return GetLastError();
    ++m_wakers;
    return ERROR_SUCCESS;
}

DWORD SyncObjects::OpenGate()
{
    std::lock_guard<std::mutex> hold(m_gateLock);
    if (--m_wakers == 0 && !SetEvent(gateEvent))
        return GetLastError();
    return ERROR_SUCCESS;
}

DWORD EngineLock::AcquireForEvents(SyncObjects& sync)
{
    if (DWORD rc = sync.EnsureCreated())
        return rc;
    if (WaitForSingleObject(sync.gateEvent, INFINITE) == WAIT_FAILED)
        return GetLastError();
    if (WaitForSingleObject(sync.mutex, INFINITE) == WAIT_FAILED)
        return GetLastError();
    m_held = sync.mutex;
    return ERROR_SUCCESS;
}

DWORD EngineLock::AcquireWithWake(SyncObjects& sync)
{
    if (DWORD rc = sync.EnsureCreated())
        return rc;
    if (DWORD rc = sync.CloseGate())
        return rc;
    LARGE_INTEGER now;
    now.QuadPart = -1;  // one unit of 100 ns: signalled at once
    if (!SetWaitableTimer(sync.wakeTimer, &now, 0, nullptr, nullptr, 0)) {
        DWORD rc = GetLastError();
        sync.OpenGate();
        return rc;
    }
    if (WaitForSingleObject(sync.mutex, INFINITE) == WAIT_FAILED) {
        DWORD rc = GetLastError();
        sync.OpenGate();
        return rc;
    }
    m_held = sync.mutex;
    return sync.OpenGate();
}

void EngineLock::Release()
{
    if (m_held != nullptr)
        ReleaseMutex(m_held);
    m_held = nullptr;
}
