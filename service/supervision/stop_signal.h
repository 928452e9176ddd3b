#pragma once
// Once a stop has begun, nothing is started again and every interruptible wait ends.
#include <cstdint>

void RequestStop();
bool StopRequested();
// Waits up to ms milliseconds; returns true at once when a stop is (or becomes) requested.
bool WaitForStop(std::int64_t ms);
void WaitUntilStopRequested();
