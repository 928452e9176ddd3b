#pragma once
// A thread owned by its creator: the destructor joins it, so it never outlives what it uses.
#if defined(_WIN32)
#include "winapi/base/win_types.h"
#else
#include <pthread.h>
#endif

#include "winapi/base/win_types.h"

class Thread {
public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread() { Join(); }

    // Starts body(arg) on a new thread with the default stack size. Returns 0 or the Windows code of
    // the failure (also left as the last error).
    DWORD Start(void (*body)(void*), void* arg);
    bool Running() const { return m_started; }
    void Join();

private:
#if defined(_WIN32)
    static unsigned __stdcall Trampoline(void* self);
    HANDLE m_thread = nullptr;
#else
    static void* Trampoline(void* self);
    pthread_t m_thread{};
#endif
    bool m_started = false;
    void (*m_body)(void*) = nullptr;
    void* m_arg = nullptr;
};
