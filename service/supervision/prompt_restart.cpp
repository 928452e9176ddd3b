#include "prompt_restart.h"

#include <algorithm>

#include "settings/host_paths.h"
#include "settings/ini_snapshot.h"
#include "settings/ini_values.h"
#include "log/log.h"
#include "settings/settings.h"
#include "process_end_text.h"
#include "slot_launch.h"
#include "supervision/stop_signal.h"
#include "slot_context.h"
#include "log/text_format.h"
#include "winapi/errors/errors.h"
#include "winapi/files/opened_file.h"
#include "winapi/process/process.h"

namespace {
constexpr std::int64_t kQuickEndMs = 10000;
constexpr std::int64_t kLongestDelayMs = 5 * 60 * 1000;
// How soon a restart put off for an unreadable INI file is tried again, at least.
constexpr std::int64_t kUnreadableRetryMs = 1000;

// Whether slot n's section can be read: the INI file opens and names the slot's command line. An empty
// or half-written file does not, and says nothing about whether prompt restart is still wanted.
bool SlotSettingsReadable(const IniSnapshot& ini, std::int32_t n)
{
    return ini.reading() == IniSnapshot::Reading::Whole && !ProcessKey(ini, n, "CommandLine", "").empty();
}

std::int64_t RestartDelayOf(const IniSnapshot& ini, std::int32_t n)
{
    if (!IniYes(ProcessKey(ini, n, "Restart", "No")))
        return 0;
    return std::max<std::int64_t>(0, IniNumber(ProcessKey(ini, n, "RestartDelay", "0")));
}

// Slot n's restart scheduled delay from now; the delay.
std::int64_t Schedule(SlotContext& sup, std::int32_t n, std::int64_t delay)
{
    Slot& slot = sup.slot(n);
    slot.lastDelayMs = delay;
    slot.phase = NextPhase(slot.phase, SlotEvent::Scheduled);
    slot.restartDueMs = sup.clock().NowMs() + delay;
    return delay;
}
}  // namespace

std::int64_t BackedOffDelay(std::int64_t lastDelayMs, std::int64_t baseMs)
{
    return lastDelayMs <= 0 ? baseMs : std::min(lastDelayMs * 2, std::max(kLongestDelayMs, baseMs));
}

void TellEnd(SlotContext& sup, std::int32_t n)
{
    Slot& slot = sup.slot(n);
    const std::string how = ProcessEndText(slot.process);
    Log(Format("Process %d (pid %u) ended: %s, after running %s\n", n, static_cast<unsigned>(slot.pid), how.c_str(),
               RunLengthText(sup.clock().NowMs() - slot.startedAtMs).c_str()));
    sup.board().LastEnd(n, how);
}

void OnProcessEnded(SlotContext& sup, std::int32_t n)
{
    Slot& slot = sup.slot(n);
    TellEnd(sup, n);
    slot.phase = NextPhase(slot.phase, SlotEvent::Ended);
    slot.health.Stopped();
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(slot.process, &exitCode))
        return;
    std::int64_t delay = -1;
    const std::int64_t base = RestartDelayOf(sup.ReadIniNow(), n);
    if (base > 0 && !StopRequested() && !sup.Stopping()) {
        const bool ranLong = sup.clock().NowMs() - slot.startedAtMs >= kQuickEndMs;
        delay = Schedule(sup, n, ranLong ? base : BackedOffDelay(slot.lastDelayMs, base));
    }
    sup.board().Ended(n, slot.pid, exitCode, delay);
}

void RestartIfDue(SlotContext& sup, std::int32_t n)
{
    Slot& slot = sup.slot(n);
    if (slot.phase != SlotPhase::RestartDue || slot.restartDueMs > sup.clock().NowMs())
        return;
    if (StopRequested() || sup.Stopping())
        return;
    const IniSnapshot ini = sup.ReadIniNow();
    // An INI file being rewritten (empty, or half written) does not switch prompt restart off: the
    // restart is put off by its last delay and tried again, with one log entry.
    if (!SlotSettingsReadable(ini, n)) {
        const bool tell = !slot.toldUnreadable;
        slot.toldUnreadable = true;
        const std::int64_t delay = Schedule(sup, n, std::max<std::int64_t>(slot.lastDelayMs, kUnreadableRetryMs));
        if (tell)
            Log(Format("Restart of process %d put off: the INI file '%s' has no section Process%d now; tried again "
                       "every %lld ms\n",
                       n, sup.paths().iniPath.c_str(), n, static_cast<long long>(delay)));
        sup.board().RestartPending(n, delay);
        return;
    }
    slot.toldUnreadable = false;
    // The keys are read afresh at every use: prompt restart switched off since the end cancels it.
    if (RestartDelayOf(ini, n) <= 0) {
        slot.phase = NextPhase(slot.phase, SlotEvent::Cancelled);
        sup.board().RestartPending(n, -1);
        return;
    }
    if (LaunchSlot(sup, ini, n)) {
        Log(Format("Restarted process %d\n", n));
        return;
    }
    // A failed start counts as a quick end, unless prompt restart has been switched off meanwhile.
    const std::int64_t base = RestartDelayOf(ini, n);
    std::int64_t delay = -1;
    if (base > 0 && slot.phase == SlotPhase::StartFailed)
        delay = Schedule(sup, n, BackedOffDelay(slot.lastDelayMs, base));
    else  // not tried at all (a stop has begun): nothing stays due
        slot.phase = NextPhase(slot.phase, SlotEvent::Cancelled);
    sup.board().RestartPending(n, delay);
}
