#pragma once
// Ending a slot's process on purpose, on the supervision loop's thread, in three steps the loop
// drives: the quit request with its grace, the termination of the slot's job, and the wait for the
// process to be gone. The grace is PauseEnd at most: it ends as soon as the process has ended.
#include <cstdint>
#include <string>

class SlotContext;
class IniSnapshot;

// The grace a PauseEnd value gives: the value in milliseconds, or 50 when it is 0 or less.
std::int64_t EndWaitMilliseconds(const std::string& pauseEnd);
// How long an end of slot n may take at most, on a machine that is not starved.
std::int64_t EndDurationBoundMs(const IniSnapshot& ini, std::int32_t n);

// Asks slot n's process to quit, its grace from now on; false when the slot holds no process (there
// is nothing to end). A restart it had scheduled is cancelled: an end on purpose is not a crash.
bool BeginEnd(SlotContext& sup, std::int32_t n);
// The loop's step for a slot that is ending: when its process has ended or its grace has run out, the
// termination; when the terminated process is gone, or the wait for that has run out, the end. True
// once the slot's end is complete.
bool AdvanceEnd(SlotContext& sup, std::int32_t n, bool processEnded);
