#pragma once
// Where a slot stands, and the one table of moves between phases that supervision makes.
#include <cstdint>

enum class SlotPhase : std::uint8_t {
    Empty,        // never started
    Running,      // its process runs
    Ending,       // asked to quit: its grace (PauseEnd) runs
    Terminating,  // terminated with its job: waiting for it to be gone
    Ended,        // its process ended, on purpose or not; nothing is scheduled
    RestartDue,   // its process ended and prompt restart will start it again when due
    StartFailed,  // its last start could not be made
};

enum class SlotEvent : std::uint8_t {
    Started,       // a process was started into the slot
    StartFailed,   // a start could not be made
    Ended,         // its process ended without being asked to
    EndRequested,  // an end on purpose: the quit request was made
    GraceOver,     // the process was terminated (it ended, or its grace ran out)
    Gone,          // the terminated process is gone
    Scheduled,     // prompt restart scheduled a start
    Cancelled,     // the scheduled start is no longer wanted
};

// The phase an event moves a slot to; an event the table has no move for leaves the phase as it is
// (a stale event: for a process that is no longer the slot's, or an end already dealt with).
SlotPhase NextPhase(SlotPhase from, SlotEvent event);

// Whether the slot's process may still be running: its handle is among those the loop waits on.
bool ProcessMayRun(SlotPhase phase);

const char* PhaseName(SlotPhase phase);
