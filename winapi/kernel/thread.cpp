#include "winapi/kernel/thread.h"

#include "winapi/errors/errors.h"

DWORD Thread::Start(void (*body)(void*), void* arg)
{
    if (m_started) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    m_body = body;
    m_arg = arg;
    int rc = pthread_create(&m_thread, nullptr, &Thread::Trampoline, this);
    if (rc != 0) {
        SetLastErrorFromErrno(rc);
        return GetLastError();
    }
    m_started = true;
    return ERROR_SUCCESS;
}

void Thread::Join()
{
    if (m_started) {
        pthread_join(m_thread, nullptr);
        m_started = false;
    }
}

void* Thread::Trampoline(void* self)
{
    auto* t = static_cast<Thread*>(self);
    t->m_body(t->m_arg);
    return nullptr;
}
