#pragma once
// What each slot has run since the service started, published in the service's instance folder
// whenever it changes, for the status command (-s) to read.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "coalesced_change.h"
#include "winapi/kernel/local_time.h"
#include "winapi/base/win_types.h"

// The file the running service publishes, one line per slot.
constexpr const char* kSlotStatusFile = "processes";

enum class SlotState { NeverStarted, Running, Ended, StartFailed };

struct SlotStatus {
    SlotState state = SlotState::NeverStarted;
    DWORD exitCode = 0;
    DWORD pid = 0;
    SYSTEMTIME started{};
    std::int32_t starts = 0;
    std::int64_t pendingDelayMs = -1;  // -1: no prompt restart pending
    std::string commandLine;
};

// "slot state pid date time restarts delay command-line": the state is running, ended:<exit code>,
// never-started or start-failed; absent values are "-".
std::string FormatSlotLine(std::int32_t n, const SlotStatus& slot);

class SlotStatusBoard {
public:
    // count slots, none started yet; their command lines as the INI file gives them.
    void Reset(const std::vector<std::string>& commandLines);
    void Started(std::int32_t n, DWORD pid, const std::string& commandLine);
    void StartFailed(std::int32_t n, const std::string& commandLine);
    // The end of the process pid, with the restart it scheduled (< 0: none); nothing changes when the
    // slot already shows a newer process.
    void Ended(std::int32_t n, DWORD pid, DWORD exitCode, std::int64_t pendingDelayMs = -1);
    // delayMs < 0: none pending.
    void RestartPending(std::int32_t n, std::int64_t delayMs);
    std::string Text() const;

    // While held (a batch of starts), changes are published together: see CoalescedChange.
    void HoldPublication() { m_publication.Hold(); }
    void ReleasePublication();
    void PublishOwed();

private:
    void Publish();

    template <typename Change>
    void Update(std::int32_t n, Change change);

    mutable std::mutex m_lock;
    std::vector<SlotStatus> m_slots;
    std::mutex m_publishLock;  // one publication at a time, each of the newest state
    bool m_publishFailing = false;  // under m_publishLock: the last publication failed, and was told
    CoalescedChange m_publication{std::chrono::milliseconds(250)};
};
