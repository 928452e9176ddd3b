#pragma once
// A mutual-exclusion lock with the Windows critical section's life: created, entered, left, deleted
// with its owner.
#include <mutex>

class CriticalSection {
public:
    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }
    // std::lock_guard support.
    void lock() { Enter(); }
    void unlock() { Leave(); }

private:
    std::mutex m_mutex;
};
