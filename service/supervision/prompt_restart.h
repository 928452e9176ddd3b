#pragma once
// Prompt restart: a process whose section has Restart=Yes and RestartDelay > 0 (milliseconds) is
// started again RestartDelay after it ends, as the end happens. A process that ends within 10 s of its
// start doubles the delay each time, up to 5 minutes (or RestartDelay, when that is longer); one that ran
// longer goes back to RestartDelay. The keys are read again when the restart is due: one switched off
// meanwhile cancels it. A start that fails counts as a quick end. All of it runs on the supervision
// loop's thread, which notices the ends as they happen.
#include <cstdint>

class SlotContext;

// Slot n's process ended without being asked to: the end told and shown, and its restart scheduled if
// wanted.
void OnProcessEnded(SlotContext& sup, std::int32_t n);

// The entry for an end nobody asked for, before any restart's: "Process N (pid P) ended: exit status 1,
// after running 3.2 s"; -s's last end is set from it too.
void TellEnd(SlotContext& sup, std::int32_t n);

// Slot n's scheduled restart, once it is due.
void RestartIfDue(SlotContext& sup, std::int32_t n);

// The delay before the next restart after a quick end: base at first, then doubled each time up to 5
// minutes, or up to base itself when that is longer.
std::int64_t BackedOffDelay(std::int64_t lastDelayMs, std::int64_t baseMs);
