#pragma once
// Prompt restart: a process whose section has Restart=Yes and RestartDelay > 0 (milliseconds) is
// started again RestartDelay after it ends, as the end happens. A process that ends within 10 s of its
// start doubles the delay each time, up to 5 minutes (or RestartDelay, when that is longer); one that ran
// longer goes back to RestartDelay. The keys are read again when the restart is due: one switched off
// meanwhile cancels it. A
// start that fails counts as a quick end. The watcher thread that does this also keeps the slot status
// board up to date with every end; it waits on the processes themselves and has no wake-up of its own.
#include <cstdint>

#include "winapi/base/win_types.h"

// Sets up the watcher's state for the table's slots; before the thread starts.
bool StartPromptRestarts();
// The watcher thread's body; returns once a stop is requested and WakePromptRestarts is called.
void PromptRestartThread(void* unused);
void WakePromptRestarts();
// After the thread has been joined.
void EndPromptRestarts();

// The delay before the next restart after a quick end: base at first, then doubled each time up to 5
// minutes, or up to base itself when that is longer.
std::int64_t BackedOffDelay(std::int64_t lastDelayMs, std::int64_t baseMs);

// With the slot's lock held, for the process just started into slot n.
void WatchProcess(std::int32_t n, HANDLE process, DWORD pid);
// With the slot's lock held, before slot n's process is ended on purpose (a bounce, a stop): its end
// is not a crash, and any pending restart is cancelled.
void ForgetProcess(std::int32_t n);
bool PromptRestartPending(std::int32_t n);
