#pragma once
// Starting every slot from the bottom, as the service's start and a bounce of all do: each slot after
// those below it and their PauseStart waits, so the processes are created in slot order. With
// StartTogether=Yes, slots that no pause separates start on a few threads at once instead (a start waits
// mostly for its own program to be loaded); a slot that pauses then starts once every slot below it has
// started, and none above it starts before its pause has ended.
#include <cstdint>
#include <functional>

struct Host;

// Calls start(n) for every n below count, in that order (with StartTogether, as far as pauses tell);
// start waits the slot's PauseStart itself. Stops starting once a stop is requested.
void StartSlotsInOrder(Host& host, std::int32_t count, const std::function<void(std::int32_t)>& start);
