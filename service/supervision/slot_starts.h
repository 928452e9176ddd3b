#pragma once
// Starting every slot from the bottom, as the service's start and a bounce of all do. The slots up to
// one that pauses after its start form a run: their processes are created one after another in slot
// order while their programs load together, and the next run begins once the pause has ended.
#include <cstdint>
#include <functional>

struct HostPaths;
class IniSnapshot;

// Slot n's wait after its start (0 or less: none).
std::int32_t PauseStartMs(const IniSnapshot& ini, std::int32_t n);

// The last slot of the run that begins at first: the first one from there that pauses after its
// start, or the last slot below count.
std::int32_t LastOfRun(const IniSnapshot& ini, std::int32_t first, std::int32_t count);

// Calls startRun(first, last) for runs of slots that cover every slot below count, in order, on the
// caller's thread; only last may pause after its start, and startRun waits that pause itself. Stops
// starting once a stop is requested.
void StartSlotsInOrder(const HostPaths& paths, std::int32_t count,
                       const std::function<void(std::int32_t first, std::int32_t last)>& startRun);
