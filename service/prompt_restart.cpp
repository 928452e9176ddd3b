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
#include "winapi/kernel/synchronization.h"
#include "winapi/kernel/wait_objects.h"
#include "stop_signal.h"
#include "supervisor.h"
#include "text_format.h"

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kQuickEnd = std::chrono::seconds(10);
constexpr std::int64_t kLongestDelayMs = 5 * 60 * 1000;

struct WatchedSlot {
    HANDLE process = nullptr;  // the running process whose end is awaited; null once noticed or forgotten
    DWORD pid = 0;
    Clock::time_point startedAt{};
    std::int64_t lastDelayMs = 0;  // 0: no back-off under way
    bool pending = false;
    Clock::time_point due{};
    bool toldUnreadable = false;  // the log said once that the INI file could not be read when due
};

std::mutex g_lock;  // guards g_slots; never held while waiting or starting
std::vector<WatchedSlot> g_slots;
HANDLE g_wake = nullptr;

// How soon a restart put off for an unreadable INI file is tried again, at least.
constexpr std::int64_t kUnreadableRetryMs = 1000;

// Whether slot n's section can be read: the INI file opens and names the slot's command line. An empty
// or half-written file does not, and says nothing about whether prompt restart is still wanted.
bool SlotSettingsReadable(std::int32_t n)
{
    OpenedFile ini;
    return ini.Open(TheHost().paths.iniPath) == ERROR_SUCCESS && !ProcessKey(n, "CommandLine", "").empty();
}

std::int64_t RestartDelayOf(std::int32_t n)
{
    if (!IniYes(ProcessKey(n, "Restart", "No")))
        return 0;
    return std::max<std::int64_t>(0, IniNumber(ProcessKey(n, "RestartDelay", "0")));
}

// With g_lock held: schedules slot n's restart; the delay it chose.
std::int64_t Schedule(WatchedSlot& slot, std::int64_t delay)
{
    slot.lastDelayMs = delay;
    slot.pending = true;
    slot.due = Clock::now() + std::chrono::milliseconds(delay);
    return delay;
}

void OnEnded(std::int32_t n, HANDLE process)
{
    DWORD exitCode = 0, pid = 0;
    std::int64_t delay = -1;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        WatchedSlot& slot = g_slots[n];
        if (slot.process != process)
            return;  // replaced or ended on purpose meanwhile
        slot.process = nullptr;
        pid = slot.pid;
        if (!GetExitCodeProcess(process, &exitCode))
            return;
        const std::int64_t base = RestartDelayOf(n);
        if (base > 0 && !StopRequested()) {
            const bool ranLong = Clock::now() - slot.startedAt >= kQuickEnd;
            delay = Schedule(slot, ranLong ? base : BackedOffDelay(slot.lastDelayMs, base));
        }
    }
    // By the process: a restart (supervision, a bounce) that published its start meanwhile keeps it.
    TheHost().status.Ended(n, pid, exitCode, delay);
}

// A wait failed on a handle closed since the snapshot: a slot that still names it stops doing so.
void DropClosedHandles(const std::vector<HANDLE>& handles, const std::vector<std::int32_t>& slots)
{
    std::lock_guard<std::mutex> hold(g_lock);
    for (size_t i = 0; i < slots.size(); ++i) {
        DWORD code;
        if (!GetExitCodeProcess(handles[i], &code) && g_slots[slots[i]].process == handles[i])
            g_slots[slots[i]].process = nullptr;
    }
}

void RestartIfDue(std::int32_t n)
{
    ProcessTable& table = TheHost().table;
    std::shared_lock<std::shared_mutex> noBounceOfAll(table.BounceLock());
    std::lock_guard<std::mutex> holdSlot(table.SlotLock(n));
    {
        std::lock_guard<std::mutex> hold(g_lock);
        WatchedSlot& slot = g_slots[n];
        if (!slot.pending || slot.due > Clock::now())
            return;  // cancelled, or rescheduled, while this waited for the slot
        slot.pending = false;
    }
    if (StopRequested())
        return;
    // An INI file being rewritten (empty, or half written) does not switch prompt restart off: the
    // restart is put off by its last delay and tried again, with one log entry.
    if (!SlotSettingsReadable(n)) {
        bool tell;
        std::int64_t delay;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            WatchedSlot& slot = g_slots[n];
            tell = !slot.toldUnreadable;
            slot.toldUnreadable = true;
            delay = Schedule(slot, std::max<std::int64_t>(slot.lastDelayMs, kUnreadableRetryMs));
        }
        if (tell)
            Log(Format("Restart of process %d put off: the INI file '%s' has no section Process%d now; tried again "
                       "every %lld ms\n",
                       n, TheHost().paths.iniPath.c_str(), n, static_cast<long long>(delay)));
        TheHost().status.RestartPending(n, delay);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_slots[n].toldUnreadable = false;
    }
    // The keys are read afresh at every use: prompt restart switched off since the end cancels it.
    if (RestartDelayOf(n) <= 0) {
        TheHost().status.RestartPending(n, -1);
        return;
    }
    if (LaunchLocked(n)) {
        Log(Format("Restarted process %d\n", n));
        return;
    }
    // A failed start counts as a quick end, unless prompt restart has been switched off meanwhile.
    const std::int64_t base = RestartDelayOf(n);
    std::int64_t delay = -1;
    if (base > 0) {
        std::lock_guard<std::mutex> hold(g_lock);
        WatchedSlot& slot = g_slots[n];
        delay = Schedule(slot, BackedOffDelay(slot.lastDelayMs, base));
    }
    TheHost().status.RestartPending(n, delay);
}
}  // namespace

std::int64_t BackedOffDelay(std::int64_t lastDelayMs, std::int64_t baseMs)
{
    return lastDelayMs <= 0 ? baseMs : std::min(lastDelayMs * 2, std::max(kLongestDelayMs, baseMs));
}

bool StartPromptRestarts()
{
    g_slots.assign(static_cast<size_t>(std::max(0, TheHost().table.Count())), WatchedSlot{});
    g_wake = CreateEventA(nullptr, 0, 0, nullptr);
    return g_wake != nullptr;
}

void EndPromptRestarts()
{
    CloseHandle(g_wake);
    g_wake = nullptr;
    g_slots.clear();
}

void WakePromptRestarts()
{
    if (g_wake != nullptr)
        SetEvent(g_wake);
}

void WatchProcess(std::int32_t n, HANDLE process, DWORD pid)
{
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (n < 0 || static_cast<size_t>(n) >= g_slots.size())
            return;
        WatchedSlot& slot = g_slots[n];
        slot.process = process;
        slot.pid = pid;
        slot.startedAt = Clock::now();
        slot.pending = false;
    }
    WakePromptRestarts();
}

void ForgetProcess(std::int32_t n)
{
    bool wasPending;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        if (n < 0 || static_cast<size_t>(n) >= g_slots.size())
            return;
        WatchedSlot& slot = g_slots[n];
        wasPending = slot.pending;
        slot = WatchedSlot{};
    }
    if (wasPending)
        TheHost().status.RestartPending(n, -1);
    WakePromptRestarts();
}

bool PromptRestartPending(std::int32_t n)
{
    std::lock_guard<std::mutex> hold(g_lock);
    return n >= 0 && static_cast<size_t>(n) < g_slots.size() && g_slots[n].pending;
}

void PromptRestartThread(void*)
{
    while (!StopRequested()) {
        std::vector<HANDLE> handles;
        std::vector<std::int32_t> slots;
        DWORD timeout = INFINITE;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            const Clock::time_point now = Clock::now();
            for (size_t n = 0; n < g_slots.size(); ++n) {
                if (g_slots[n].process != nullptr) {
                    handles.push_back(g_slots[n].process);
                    slots.push_back(static_cast<std::int32_t>(n));
                }
                if (g_slots[n].pending) {
                    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(g_slots[n].due - now).count();
                    timeout = std::min<DWORD>(timeout, static_cast<DWORD>(std::clamp<std::int64_t>(left, 0, 0x7FFFFFFE)));
                }
            }
        }
        handles.push_back(g_wake);
        // A handle closed since the snapshot fails the wait: the next snapshot no longer holds it.
        const DWORD rc = WaitForAnyObject(static_cast<DWORD>(handles.size()), handles.data(), timeout);
        if (rc < slots.size())
            OnEnded(slots[rc], handles[rc]);
        else if (rc == WAIT_FAILED)
            DropClosedHandles(handles, slots);
        for (std::int32_t n = 0; n < static_cast<std::int32_t>(g_slots.size()) && !StopRequested(); ++n)
            if (PromptRestartPending(n))
                RestartIfDue(n);
    }
}
