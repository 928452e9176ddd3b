#include "slot_phase.h"

namespace {
struct Move {
    SlotPhase from;
    SlotEvent event;
    SlotPhase to;
};

using P = SlotPhase;
using E = SlotEvent;
constexpr Move kMoves[] = {
    {P::Empty, E::Started, P::Running},          {P::Empty, E::StartFailed, P::StartFailed},
    {P::Ended, E::Started, P::Running},          {P::Ended, E::StartFailed, P::StartFailed},
    {P::StartFailed, E::Started, P::Running},    {P::StartFailed, E::StartFailed, P::StartFailed},
    {P::RestartDue, E::Started, P::Running},     {P::RestartDue, E::StartFailed, P::StartFailed},
    {P::Running, E::Ended, P::Ended},            {P::Running, E::EndRequested, P::Ending},
    {P::Ended, E::EndRequested, P::Ending},      {P::RestartDue, E::EndRequested, P::Ending},
    {P::StartFailed, E::EndRequested, P::Ending},
    {P::Ending, E::GraceOver, P::Terminating},   {P::Terminating, E::Gone, P::Ended},
    {P::Ended, E::Scheduled, P::RestartDue},     {P::StartFailed, E::Scheduled, P::RestartDue},
    {P::RestartDue, E::Scheduled, P::RestartDue}, {P::RestartDue, E::Cancelled, P::Ended},
};
}  // namespace

SlotPhase NextPhase(SlotPhase from, SlotEvent event)
{
    for (const Move& m : kMoves)
        if (m.from == from && m.event == event)
            return m.to;
    return from;
}

bool ProcessMayRun(SlotPhase phase)
{
    return phase == SlotPhase::Running || phase == SlotPhase::Ending || phase == SlotPhase::Terminating;
}

const char* PhaseName(SlotPhase phase)
{
    switch (phase) {
    case SlotPhase::Empty: return "empty";
    case SlotPhase::Running: return "running";
    case SlotPhase::Ending: return "ending";
    case SlotPhase::Terminating: return "terminating";
    case SlotPhase::Ended: return "ended";
    case SlotPhase::RestartDue: return "restart-due";
    case SlotPhase::StartFailed: return "start-failed";
    }
    return "?";
}
