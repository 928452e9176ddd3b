#include "slot_starts.h"

#include "settings/host_paths.h"
#include "settings/ini_snapshot.h"
#include "settings/ini_values.h"
#include "settings/settings.h"
#include "supervision/stop_signal.h"

std::int32_t PauseStartMs(const IniSnapshot& ini, std::int32_t n)
{
    return IniNumber(ProcessKey(ini, n, "PauseStart", "100"));
}

std::int32_t LastOfRun(const IniSnapshot& ini, std::int32_t first, std::int32_t count)
{
    std::int32_t last = first;
    while (last + 1 < count && PauseStartMs(ini, last) <= 0)
        ++last;
    return last;
}

void StartSlotsInOrder(const HostPaths& paths, std::int32_t count,
                       const std::function<void(std::int32_t first, std::int32_t last)>& startRun)
{
    const IniSnapshot ini = IniSnapshot::Take(paths.iniPath);
    for (std::int32_t first = 0; first < count && !StopRequested();) {
        const std::int32_t last = LastOfRun(ini, first, count);
        startRun(first, last);
        first = last + 1;
    }
}
