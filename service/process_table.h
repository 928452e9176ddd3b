#pragma once
// One slot per process section: the process started last into it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "winapi/process/process.h"

class ProcessTable {
public:
    // Creates count empty slots (none when count is 0 or less). False when the memory cannot be had.
    bool Create(std::int32_t count);
    void Release();
    std::int32_t Count() const { return m_count; }
    bool Has(std::int32_t n) const { return n >= 0 && n < m_count; }
    PROCESS_INFORMATION& Slot(std::int32_t n) { return m_slots[n]; }
    // The job that slot n's processes are started in (null until its first start), held until Release,
    // which ends whatever is left in it.
    HANDLE& Job(std::int32_t n) { return m_jobs[n]; }
    // Held for every operation on slot n, so that starts, ends and checks of one slot never overlap.
    std::mutex& SlotLock(std::int32_t n) { return m_locks[n]; }
    // Shared by start-up, supervision and a bounce of one slot; held alone by a bounce of all, so that
    // nothing starts a slot between that bounce's end and its start.
    std::shared_mutex& BounceLock() { return m_bounceLock; }

private:
    std::unique_ptr<PROCESS_INFORMATION[]> m_slots;
    std::unique_ptr<HANDLE[]> m_jobs;
    std::unique_ptr<std::mutex[]> m_locks;
    std::int32_t m_count = 0;
    std::shared_mutex m_bounceLock;
};
