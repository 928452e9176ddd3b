#include "slot_end.h"

#include <algorithm>

#include "settings/ini_snapshot.h"
#include "settings/ini_values.h"
#include "settings/settings.h"
#include "slot_job.h"
#include "slot_context.h"
#include "winapi/process/process.h"

namespace {
// How long an end waits for a terminated process to be gone before it gives up on reading its exit code.
constexpr std::int64_t kTerminationWaitMs = 5000;
}  // namespace

std::int64_t EndWaitMilliseconds(const std::string& pauseEnd)
{
    std::int32_t ms = IniNumber(pauseEnd);
    return ms <= 0 ? 50 : ms;
}

std::int64_t EndDurationBoundMs(const IniSnapshot& ini, std::int32_t n)
{
    constexpr std::int64_t kBusyMachineMarginMs = 5000;
    return EndWaitMilliseconds(ProcessKey(ini, n, "PauseEnd", "100")) + kTerminationWaitMs +
           kBusyMachineMarginMs;
}

bool BeginEnd(SlotContext& sup, std::int32_t n)
{
    if (!sup.Has(n))
        return false;
    Slot& slot = sup.slot(n);
    if (slot.process == nullptr)
        return false;
    if (slot.phase == SlotPhase::RestartDue)
        sup.board().RestartPending(n, -1);
    // An end on purpose starts the back-off afresh.
    slot.lastDelayMs = 0;
    slot.toldUnreadable = false;
    slot.health.Stopped();
    const std::int64_t grace = EndWaitMilliseconds(ProcessKey(sup.ini(), n, "PauseEnd", "100"));
    slot.phase = SlotPhase::Running;  // whatever it was: the handle is waited on again until it is gone
    slot.phase = NextPhase(slot.phase, SlotEvent::EndRequested);
    slot.endDeadlineMs = sup.clock().NowMs() + grace;
    PostThreadMessageA(slot.threadId, WM_QUIT, 0, 0);
    return true;
}

bool AdvanceEnd(SlotContext& sup, std::int32_t n, bool processEnded)
{
    Slot& slot = sup.slot(n);
    const std::int64_t now = sup.clock().NowMs();
    if (slot.phase == SlotPhase::Ending) {
        if (!processEnded && now < slot.endDeadlineMs)
            return false;
        // A stop does not cut the grace short: a stop is the end that most needs it (the engine writes
        // out what it holds), and the stop's bound counts it in. Whatever the process started goes
        // too, however it left the process's group or session.
        TerminateProcess(slot.process, 0);
        EndSlotJob(slot.job);
        slot.phase = NextPhase(slot.phase, SlotEvent::GraceOver);
        slot.endDeadlineMs = now + kTerminationWaitMs;
        // The termination is carried out after the call returns: until the process is gone its exit
        // code reads as still active.
        processEnded = WaitForSingleObject(slot.process, 0) == WAIT_OBJECT_0;
    }
    if (slot.phase != SlotPhase::Terminating)
        return true;
    if (!processEnded && now < slot.endDeadlineMs)
        return false;
    DWORD exitCode = 0;
    if (processEnded && GetExitCodeProcess(slot.process, &exitCode))
        sup.board().Ended(n, slot.pid, exitCode);
    slot.phase = SlotPhase::Ended;
    return true;
}
