#pragma once
// Health checks: a slot whose section names a HealthCheck is asked, every HealthInterval seconds while
// its process runs, whether it is well: "tcp:PORT" connects to that port on the loopback address; any
// other value is a command line, whose exit status 0 means healthy. An answer must come within
// HealthTimeout seconds. After HealthRetries failures in a row the slot is restarted as a bounce
// restarts it, with an entry naming the check and its last answer. The probes run on threads of their
// own and post their answers to the supervision loop, which never waits for one.
#include <cstdint>
#include <string>

struct HealthSettings {
    std::string check;  // empty: none
    std::int64_t intervalMs = 30000;
    std::int64_t timeoutMs = 5000;
    std::int32_t retries = 3;
    std::string workingDir;  // where a command check runs: the slot's
};

// A slot's checks, on the supervision loop's thread.
struct HealthWatch {
    std::uint64_t generation = 0;  // one per process: an answer about an earlier one is dropped
    std::int64_t dueMs = -1;       // the next probe; -1: none (no check, or no process)
    bool probing = false;
    std::int32_t failures = 0;     // in a row
    HealthSettings settings;       // as the section gave them at the process's start
    std::string lastAnswer;        // empty until the first answer

    void Started() { ++generation, dueMs = -1, probing = false, failures = 0, lastAnswer.clear(), settings = {}; }
    void Stopped() { ++generation, dueMs = -1, probing = false; }
};

// What the check keys of a section say; malformed numbers keep their defaults, with an entry.
HealthSettings ParseHealthSettings(std::int32_t n, const std::string& check, const std::string& interval,
                                   const std::string& timeout, const std::string& retries);

// One probe, on the caller's thread: true when healthy; answer says what came ("healthy", "exit
// status 1", "connection refused", "no answer within 5 s", ...).
bool ProbeHealth(const std::string& check, const std::string& workingDir, std::int64_t timeoutMs, std::string& answer);
