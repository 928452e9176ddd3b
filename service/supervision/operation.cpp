#include "operation.h"

#include "settings/ini_values.h"
#include "log/log.h"
#include "settings/settings.h"
#include "prompt_restart.h"
#include "slot_end.h"
#include "slot_launch.h"
#include "slot_starts.h"
#include "supervision/stop_signal.h"
#include "slot_context.h"
#include "log/text_format.h"
#include "winapi/errors/errors.h"
#include "winapi/process/process.h"

namespace {
// Slot n's PauseStart, from now, once it has been started.
void PauseAfter(SlotContext& sup, Operation& op, std::int32_t n)
{
    const std::int32_t pause = PauseStartMs(sup.ini(), n);
    if (pause > 0)
        op.pauseUntilMs = sup.clock().NowMs() + pause;
}

void EndOf(SlotContext& sup, Operation& op, std::int32_t n)
{
    if (BeginEnd(sup, n))
        op.ending = n;
}

// One run of starts from op.cursor; true once every slot has had its turn.
bool StartNextRun(SlotContext& sup, Operation& op, bool onlyIntoEmpty)
{
    if (op.cursor >= sup.Count() || StopRequested())
        return true;
    const std::int32_t last = LastOfRun(sup.ini(), op.cursor, sup.Count());
    if (LaunchRun(sup, sup.ini(), op.cursor, last, onlyIntoEmpty))
        PauseAfter(sup, op, last);
    op.cursor = last + 1;
    return false;
}

// Slot n held: ended, with nothing left scheduled for it.
void BeginHold(SlotContext& sup, Operation& op, std::int32_t n)
{
    Slot& slot = sup.slot(n);
    slot.held = true;
    slot.heldBy = op.who;
    if (slot.phase == SlotPhase::RestartDue) {
        slot.phase = NextPhase(slot.phase, SlotEvent::Cancelled);
        sup.board().RestartPending(n, -1);
    }
    slot.health.Stopped();
    EndOf(sup, op, n);
}

// A bounce starts a held slot again: it is no longer held.
void Release(SlotContext& sup, std::int32_t n)
{
    Slot& slot = sup.slot(n);
    if (!slot.held)
        return;
    Log(Format("Process %d is no longer held by %s: it is started again\n", n, slot.heldBy.c_str()));
    slot.held = false;
    slot.heldBy.clear();
    sup.board().Held(n, false);
}

// The CheckProcess pass at slot op.cursor: its process started again if it has ended and its section
// wants that; a slot with a prompt restart scheduled is left to it.
void CheckSlot(SlotContext& sup, Operation& op)
{
    const std::int32_t n = op.cursor++;
    Slot& slot = sup.slot(n);
    if (!IniYes(ProcessKey(sup.ini(), n, "Restart", "No")) || slot.phase == SlotPhase::RestartDue || slot.held)
        return;
    // The call is made for its failure alone (an empty slot's handle fails with 6, which is logged):
    // whether the process has ended is asked of the process itself below, since an exit code of 259
    // (STILL_ACTIVE) may also be one it ended with.
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(slot.process, &exitCode)) {
        LogCallFailure("GetExitCodeProcess", GetLastError());
        return;
    }
    if (WaitForSingleObject(slot.process, 0) != WAIT_OBJECT_0)
        return;  // still running, whatever exit code it may end with
    if (slot.phase == SlotPhase::Running) {  // ended just now: the loop has not told of it yet
        TellEnd(sup, n);
        slot.phase = NextPhase(slot.phase, SlotEvent::Ended);
    }
    if (!LaunchSlot(sup, sup.ini(), n))
        return;
    const std::string entry = Format("Restarted process %d\n", n);
    PauseAfter(sup, op, n);
    if (op.pauseUntilMs < 0)
        Log(entry);
    else
        op.afterPause = entry;
}
}  // namespace

std::int64_t CheckIntervalMs(const std::string& checkProcess)
{
    const std::int64_t minutes = IniNumber(checkProcess);
    return minutes <= 0 ? 0 : minutes * 60000;
}

Operation MakeOperation(SlotContext& sup, OperationKind kind, std::int32_t slot)
{
    Operation op;
    op.kind = kind;
    op.slot = slot;
    if (kind == OperationKind::BounceAll || kind == OperationKind::Stop)
        op.cursor = sup.Count() - 1;
    return op;
}

bool StepOperation(SlotContext& sup, Operation& op)
{
    const std::int32_t n = op.slot;
    switch (op.kind) {
    case OperationKind::StartOne:
        if (op.stage++ > 0)
            return true;
        op.result = LaunchSlot(sup, sup.ini(), n);
        if (op.result)
            PauseAfter(sup, op, n);
        return false;
    case OperationKind::StartAll:
        return StartNextRun(sup, op, op.onlyIntoEmpty);
    case OperationKind::End:
        if (op.stage++ > 0)
            return true;
        EndOf(sup, op, n);
        return false;
    case OperationKind::Hold:
        switch (op.stage++) {
        case 0:
            if (!sup.Has(n)) {
                Log(Format("No process %d is configured (ProcCount is %d); nothing is held\n", n, sup.Count()));
                return true;
            }
            if (sup.slot(n).held)
                Log(Format("Process %d is held already, by %s; now by %s\n", n, sup.slot(n).heldBy.c_str(), op.who.c_str()));
            BeginHold(sup, op, n);
            return false;
        case 1:
            sup.board().Held(n, true);
            Log(Format("Process %d held by %s: it stays ended until -b %d or the service's next start\n", n,
                       op.who.c_str(), n));
            op.result = true;
            return true;
        default:
            return true;
        }
    case OperationKind::Bounce:
        // The end and the start are one operation: nothing else starts the slot in between.
        switch (op.stage++) {
        case 0:
            EndOf(sup, op, n);
            return false;
        case 1:
            Release(sup, n);
            op.result = LaunchSlot(sup, sup.ini(), n);
            if (op.result)
                PauseAfter(sup, op, n);
            return false;
        default:
            return true;
        }
    case OperationKind::BounceAll:
        // Every slot ended from the top, then every slot started from the bottom.
        if (op.stage == 0) {
            if (op.cursor < 0) {
                op.stage = 1;
                op.cursor = 0;
                for (std::int32_t s = 0; s < sup.Count(); ++s)
                    Release(sup, s);
                return false;
            }
            EndOf(sup, op, op.cursor--);
            return false;
        }
        return StartNextRun(sup, op, false);
    case OperationKind::Check:
        if (op.cursor >= sup.Count() || StopRequested())
            return true;
        CheckSlot(sup, op);
        return false;
    case OperationKind::Stop:
        // From the top, each slot's end complete before the next one's quit request.
        if (op.cursor < 0)
            return true;
        {
            const std::int32_t s = op.cursor--;
            if (sup.slot(s).process == nullptr)
                return false;
            if (op.progress)
                op.progress(EndDurationBoundMs(sup.ini(), s));
            EndOf(sup, op, s);
        }
        return false;
    }
    return true;
}
