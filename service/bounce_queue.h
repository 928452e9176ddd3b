#pragma once
// Bounces taken by the control handler and carried out in the order they came, on a thread of the
// service's own: the handler answers at once, however long the slots' PauseEnd and PauseStart waits
// are (Windows gives a handler 30 seconds).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "winapi/kernel/thread.h"

struct Host;

class BounceQueue {
public:
    explicit BounceQueue(Host& host) : m_host(host) {}

    // The number that stands for every slot.
    static constexpr std::int32_t kAll = 127;

    // Starts the worker. Without it (the thread could not be had) Add carries out each bounce itself.
    DWORD Start();
    // Slot n, or kAll when the table has no slot of that number.
    void Add(std::int32_t n);
    // After a stop was requested: the worker drops what waits and ends after the bounce in progress.
    void Finish();
    void Join();

private:
    static void Work(void* self);
    void Bounce(std::int32_t n);

    Host& m_host;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::int32_t> m_waiting;
    bool m_finish = false;
    Thread m_worker;
};
