#pragma once
// What prompt restart knows of each slot: the process whose end it awaits and the restart it has
// scheduled. The supervisor tells it of every start and of every end on purpose; the watcher thread
// (prompt_restart) waits on the processes and carries the restarts out. Its own lock guards it, and is
// never held while waiting or starting.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "coalesced_change.h"
#include "winapi/base/win_types.h"

class RestartWatch {
public:
    using Clock = std::chrono::steady_clock;
    struct Slot {
        HANDLE process = nullptr;  // the running process whose end is awaited; null once noticed or forgotten
        DWORD pid = 0;
        Clock::time_point startedAt{};
        std::int64_t lastDelayMs = 0;  // 0: no back-off under way
        bool pending = false;
        Clock::time_point due{};
        bool toldUnreadable = false;  // the log said once that the INI file could not be read when due
    };

    // Sets the state up for count slots, with the watcher's wake-up; before the watcher starts.
    bool Start(std::int32_t count);
    // After the watcher has been joined.
    void End();
    void Wake();
    // While held (a batch of starts), the watcher is woken once for several starts: see CoalescedChange.
    void HoldWakes() { m_wakes.Hold(); }
    void ReleaseWakes();
    void WakeIfOwed();

    // With the slot's lock held, for the process just started into slot n.
    void Watch(std::int32_t n, HANDLE process, DWORD pid);
    // With the slot's lock held, before slot n's process is ended on purpose (a bounce, a stop): its end
    // is not a crash. True when a pending restart was cancelled.
    bool Forget(std::int32_t n);
    bool Pending(std::int32_t n);

    // For the watcher: the slots, under Lock(), and the event that wakes it.
    std::mutex& Lock() { return m_lock; }
    std::vector<Slot>& Slots() { return m_slots; }
    HANDLE WakeEvent() const { return m_wake; }

private:
    std::mutex m_lock;
    std::vector<Slot> m_slots;
    HANDLE m_wake = nullptr;
    CoalescedChange m_wakes{std::chrono::milliseconds(100)};
};
