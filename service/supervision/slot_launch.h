#pragma once
// Starting processes into slots, on the supervision loop's thread, with the keys of the snapshot the
// step reads.
#include <cstdint>

class IniSnapshot;
class SlotContext;

// Slot n's start from ini, without its PauseStart: false when it was not made (logged), the slot's
// process has not ended, or a stop has begun.
bool LaunchSlot(SlotContext& sup, const IniSnapshot& ini, std::int32_t n);

// Slots first to last, each process created once those below it are while their programs load
// together (a start is mostly the wait for its program). onlyIntoEmpty skips a slot that holds a
// process. Whether last was started.
bool LaunchRun(SlotContext& sup, const IniSnapshot& ini, std::int32_t first, std::int32_t last, bool onlyIntoEmpty);
