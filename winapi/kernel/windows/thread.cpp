#include "winapi/kernel/thread.h"

#include <process.h>

DWORD Thread::Start(void (*body)(void*), void* arg)
{
    if (m_started) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    m_body = body;
    m_arg = arg;
    uintptr_t h = _beginthreadex(nullptr, 0, &Thread::Trampoline, this, 0, nullptr);
    if (h == 0) {
        DWORD rc = GetLastError() ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY;
        SetLastError(rc);
        return rc;
    }
    m_thread = reinterpret_cast<HANDLE>(h);
    m_started = true;
    return ERROR_SUCCESS;
}

void Thread::Join()
{
    if (m_started) {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
        m_started = false;
    }
}

unsigned __stdcall Thread::Trampoline(void* self)
{
    auto* t = static_cast<Thread*>(self);
    t->m_body(t->m_arg);
    return 0;
}
