#include "shell/start_counter.h"

#include <windows.h>

bool RaiseViewerStartCounter(std::uint32_t* previous)
{
    // Opened (or created) at the first show and held until the process ends, so the count lives as long
    // as any viewer runs and starts from 0 again when none does.
    static HANDLE semaphore = CreateSemaphoreA(nullptr, 0, kViewerStartCounterMaximum, "CorvalenSoftwaret_OrvandisProViewer");
    if (semaphore == nullptr)
        return false;
    LONG before = 0;
    if (!ReleaseSemaphore(semaphore, 1, &before))
        return false;  // at its maximum
    *previous = static_cast<std::uint32_t>(before);
    return true;
}
