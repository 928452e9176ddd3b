#pragma once
// Prompt restart: a process whose section has Restart=Yes and RestartDelay > 0 (milliseconds) is
// started again RestartDelay after it ends, as the end happens. A process that ends within 10 s of its
// start doubles the delay each time, up to 5 minutes (or RestartDelay, when that is longer); one that ran
// longer goes back to RestartDelay. The keys are read again when the restart is due: one switched off
// meanwhile cancels it. A start that fails counts as a quick end. The watcher thread that does this also
// keeps the slot status board up to date with every end; it waits on the processes themselves, and on
// the watch's wake-up when a process is started or forgotten.
#include <cstdint>

// The watcher thread's body, for the host given as its argument (the host's RestartWatch set up before
// it starts); returns once a stop is requested and the watch is woken.
void PromptRestartThread(void* host);

// The delay before the next restart after a quick end: base at first, then doubled each time up to 5
// minutes, or up to base itself when that is longer.
std::int64_t BackedOffDelay(std::int64_t lastDelayMs, std::int64_t baseMs);
