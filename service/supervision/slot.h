#pragma once
// One record per slot: everything supervision knows of a slot's process, from its start to its end and
// the restart that follows. Only the supervision loop's thread reads or changes a Slot.
#include <cstdint>
#include <string>

#include "health_check.h"
#include "slot_phase.h"
#include "winapi/base/win_types.h"

struct Slot {
    SlotPhase phase = SlotPhase::Empty;
    // The last process started into the slot, ended or not (owned); null before the first start.
    HANDLE process = nullptr;
    DWORD pid = 0;
    DWORD threadId = 0;  // the quit request's addressee
    // The job its processes start in (owned), made at the first start and kept until the slot goes.
    HANDLE job = nullptr;
    std::int64_t startedAtMs = 0;  // by the supervision clock
    std::int64_t starts = 0;       // processes started into the slot so far

    // An end on purpose (phase Ending or Terminating): when the grace, or the wait for the terminated
    // process to be gone, runs out.
    std::int64_t endDeadlineMs = 0;

    // Prompt restart: the delay chosen last (0: no back-off under way) and, in phase RestartDue, when.
    std::int64_t lastDelayMs = 0;
    std::int64_t restartDueMs = 0;
    bool toldUnreadable = false;  // the log said once that the INI file could not be read when due

    HealthWatch health;

    // Held by an administrator (-e N): ended and not started again, neither by prompt restart nor by
    // the CheckProcess pass, until a bounce of the slot (or of every slot).
    bool held = false;
    std::string heldBy;
};
