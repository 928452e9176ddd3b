#include "slot_starts.h"

#include "stop_signal.h"
#include "supervisor.h"

void StartSlotsInOrder(Host& host, std::int32_t count,
                       const std::function<void(std::int32_t first, std::int32_t last)>& startRun)
{
    for (std::int32_t first = 0; first < count && !StopRequested();) {
        std::int32_t last = first;
        while (last + 1 < count && PauseStartMs(host, last) <= 0)
            ++last;
        startRun(first, last);
        first = last + 1;
    }
}
