#pragma once
// What each slot has run since the service started, as -s shows it. The supervision loop keeps it and
// publishes it in the service's instance folder when it changes, for the status command to read.
#include <cstdint>
#include <string>
#include <vector>

#include "winapi/kernel/local_time.h"
#include "winapi/base/win_types.h"

// The file the running service publishes, one line per slot.
constexpr const char* kSlotStatusFile = "processes";
// Beside it, how each slot's last process that ended by itself ended: "slot date time how".
constexpr const char* kSlotEndsFile = "ends";

enum class SlotState { NeverStarted, Running, Ended, StartFailed };

struct SlotStatus {
    SlotState state = SlotState::NeverStarted;
    DWORD exitCode = 0;
    DWORD pid = 0;
    SYSTEMTIME started{};
    std::int32_t starts = 0;
    std::int64_t pendingDelayMs = -1;  // -1: no prompt restart pending
    std::string health;                // the last check's: "healthy", "unhealthy:N" (N in a row); empty: none yet
    bool held = false;                 // held by an administrator (-e N)
    std::string lastEnd;               // how the last process that ended by itself ended; empty: none
    SYSTEMTIME lastEndAt{};
    std::string commandLine;
};

// "slot state pid date time restarts delay command-line": the state is running, ended:<exit code>,
// never-started, start-failed or held, a running slot with a health check answered followed by "/" and that
// check's health; absent values are "-".
std::string FormatSlotLine(std::int32_t n, const SlotStatus& slot);

// Changed by the supervision loop's thread only.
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
    void Health(std::int32_t n, const std::string& health);
    void Held(std::int32_t n, bool held);
    void LastEnd(std::int32_t n, const std::string& how);
    std::string Text() const;
    std::string EndsText() const;
    const SlotStatus& Of(std::int32_t n) const { return m_slots[static_cast<size_t>(n)]; }

    // Whether anything changed since the last TakeChanged.
    bool Changed() const { return m_changed; }
    void TakeChanged() { m_changed = false; }

private:
    template <typename Change>
    void Update(std::int32_t n, Change change);

    std::vector<SlotStatus> m_slots;
    bool m_changed = false;
};
