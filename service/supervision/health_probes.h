#pragma once
// The health checks' side of the supervision loop: when each slot's probe is due, the probes under
// way (each on a thread of its own), and what their answers lead to.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "winapi/kernel/thread.h"

class IniSnapshot;
class SlotContext;

class HealthProbes {
public:
    explicit HealthProbes(SlotContext& sup) : m_sup(sup) {}
    ~HealthProbes() { JoinAll(); }

    // Slot n's process has just started: its check keys are read, and its first probe is due one
    // interval from now.
    void Watch(std::int32_t n, const IniSnapshot& ini);
    // Slot n's probe is due: it is started.
    void Probe(std::int32_t n);
    // A probe's answer, on the loop's thread.
    void Answered(std::int32_t n, std::uint64_t generation, bool healthy, const std::string& answer);
    // Waits for every probe under way (each ends within its timeout).
    void JoinAll();

private:
    struct Task {
        HealthProbes* owner = nullptr;
        std::int32_t slot = 0;
        std::uint64_t generation = 0;
        std::string check, workingDir;
        std::int64_t timeoutMs = 0;
        std::atomic<bool> finished{false};
        Thread thread;
    };
    static void RunTask(void* task);
    void JoinFinished();

    SlotContext& m_sup;
    std::list<std::unique_ptr<Task>> m_tasks;
};
