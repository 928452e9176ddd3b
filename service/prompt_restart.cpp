#include "prompt_restart.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "host.h"
#include "winapi/errors/errors.h"
#include "ini_values.h"
#include "log.h"
#include "winapi/files/opened_file.h"
#include "winapi/process/process.h"
#include "winapi/kernel/wait_objects.h"
#include "settings.h"
#include "stop_signal.h"
#include "supervisor.h"
#include "text_format.h"

namespace {
using Clock = RestartWatch::Clock;
constexpr auto kQuickEnd = std::chrono::seconds(10);
constexpr std::int64_t kLongestDelayMs = 5 * 60 * 1000;
// How soon a restart put off for an unreadable INI file is tried again, at least.
constexpr std::int64_t kUnreadableRetryMs = 1000;

// Whether slot n's section can be read: the INI file opens and names the slot's command line. An empty
// or half-written file does not, and says nothing about whether prompt restart is still wanted.
bool SlotSettingsReadable(const Host& host, std::int32_t n)
{
    OpenedFile ini;
    return ini.Open(host.paths.iniPath) == ERROR_SUCCESS && !ProcessKey(host.paths.iniPath, n, "CommandLine", "").empty();
}

std::int64_t RestartDelayOf(const Host& host, std::int32_t n)
{
    if (!IniYes(ProcessKey(host.paths.iniPath, n, "Restart", "No")))
        return 0;
    return std::max<std::int64_t>(0, IniNumber(ProcessKey(host.paths.iniPath, n, "RestartDelay", "0")));
}

// With the watch's lock held: schedules slot n's restart; the delay it chose.
std::int64_t Schedule(RestartWatch::Slot& slot, std::int64_t delay)
{
    slot.lastDelayMs = delay;
    slot.pending = true;
    slot.due = Clock::now() + std::chrono::milliseconds(delay);
    return delay;
}

void OnEnded(Host& host, std::int32_t n, HANDLE process)
{
    RestartWatch& watch = host.restarts;
    DWORD exitCode = 0, pid = 0;
    std::int64_t delay = -1;
    {
        std::lock_guard<std::mutex> hold(watch.Lock());
        RestartWatch::Slot& slot = watch.Slots()[n];
        if (slot.process != process)
            return;  // replaced or ended on purpose meanwhile
        slot.process = nullptr;
        pid = slot.pid;
        if (!GetExitCodeProcess(process, &exitCode))
            return;
        const std::int64_t base = RestartDelayOf(host, n);
        if (base > 0 && !StopRequested()) {
            const bool ranLong = Clock::now() - slot.startedAt >= kQuickEnd;
            delay = Schedule(slot, ranLong ? base : BackedOffDelay(slot.lastDelayMs, base));
        }
    }
    // By the process: a restart (supervision, a bounce) that published its start meanwhile keeps it.
    host.status.Ended(n, pid, exitCode, delay);
}

// A wait failed on a handle closed since the snapshot: a slot that still names it stops doing so.
void DropClosedHandles(RestartWatch& watch, const std::vector<HANDLE>& handles, const std::vector<std::int32_t>& slots)
{
    std::lock_guard<std::mutex> hold(watch.Lock());
    for (size_t i = 0; i < slots.size(); ++i) {
        DWORD code;
        if (!GetExitCodeProcess(handles[i], &code) && watch.Slots()[slots[i]].process == handles[i])
            watch.Slots()[slots[i]].process = nullptr;
    }
}

void RestartIfDue(Host& host, std::int32_t n)
{
    ProcessTable& table = host.table;
    RestartWatch& watch = host.restarts;
    std::shared_lock<std::shared_mutex> noBounceOfAll(table.BounceLock());
    std::lock_guard<std::mutex> holdSlot(table.SlotLock(n));
    {
        std::lock_guard<std::mutex> hold(watch.Lock());
        RestartWatch::Slot& slot = watch.Slots()[n];
        if (!slot.pending || slot.due > Clock::now())
            return;  // cancelled, or rescheduled, while this waited for the slot
        slot.pending = false;
    }
    if (StopRequested())
        return;
    // An INI file being rewritten (empty, or half written) does not switch prompt restart off: the
    // restart is put off by its last delay and tried again, with one log entry.
    if (!SlotSettingsReadable(host, n)) {
        bool tell;
        std::int64_t delay;
        {
            std::lock_guard<std::mutex> hold(watch.Lock());
            RestartWatch::Slot& slot = watch.Slots()[n];
            tell = !slot.toldUnreadable;
            slot.toldUnreadable = true;
            delay = Schedule(slot, std::max<std::int64_t>(slot.lastDelayMs, kUnreadableRetryMs));
        }
        if (tell)
            Log(Format("Restart of process %d put off: the INI file '%s' has no section Process%d now; tried again "
                       "every %lld ms\n",
                       n, host.paths.iniPath.c_str(), n, static_cast<long long>(delay)));
        host.status.RestartPending(n, delay);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(watch.Lock());
        watch.Slots()[n].toldUnreadable = false;
    }
    // The keys are read afresh at every use: prompt restart switched off since the end cancels it.
    if (RestartDelayOf(host, n) <= 0) {
        host.status.RestartPending(n, -1);
        return;
    }
    if (LaunchLocked(host, n)) {
        Log(Format("Restarted process %d\n", n));
        return;
    }
    // A failed start counts as a quick end, unless prompt restart has been switched off meanwhile.
    const std::int64_t base = RestartDelayOf(host, n);
    std::int64_t delay = -1;
    if (base > 0) {
        std::lock_guard<std::mutex> hold(watch.Lock());
        RestartWatch::Slot& slot = watch.Slots()[n];
        delay = Schedule(slot, BackedOffDelay(slot.lastDelayMs, base));
    }
    host.status.RestartPending(n, delay);
}
}  // namespace

std::int64_t BackedOffDelay(std::int64_t lastDelayMs, std::int64_t baseMs)
{
    return lastDelayMs <= 0 ? baseMs : std::min(lastDelayMs * 2, std::max(kLongestDelayMs, baseMs));
}

void PromptRestartThread(void* raw)
{
    Host& host = *static_cast<Host*>(raw);
    RestartWatch& watch = host.restarts;
    while (!StopRequested()) {
        std::vector<HANDLE> handles;
        std::vector<std::int32_t> slots;
        DWORD timeout = INFINITE;
        {
            std::lock_guard<std::mutex> hold(watch.Lock());
            const Clock::time_point now = Clock::now();
            const std::vector<RestartWatch::Slot>& all = watch.Slots();
            for (size_t n = 0; n < all.size(); ++n) {
                if (all[n].process != nullptr) {
                    handles.push_back(all[n].process);
                    slots.push_back(static_cast<std::int32_t>(n));
                }
                if (all[n].pending) {
                    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(all[n].due - now).count();
                    timeout = std::min<DWORD>(timeout, static_cast<DWORD>(std::clamp<std::int64_t>(left, 0, 0x7FFFFFFE)));
                }
            }
        }
        handles.push_back(watch.WakeEvent());
        // A handle closed since the snapshot fails the wait: the next snapshot no longer holds it.
        const DWORD rc = WaitForAnyObject(static_cast<DWORD>(handles.size()), handles.data(), timeout);
        if (rc < slots.size())
            OnEnded(host, slots[rc], handles[rc]);
        else if (rc == WAIT_FAILED)
            DropClosedHandles(watch, handles, slots);
        for (std::int32_t n = 0; n < static_cast<std::int32_t>(watch.Slots().size()) && !StopRequested(); ++n)
            if (watch.Pending(n))
                RestartIfDue(host, n);
    }
}
