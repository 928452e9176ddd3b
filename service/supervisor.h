#pragma once
// Starting, ending and supervising the configured processes, one slot of the host's process table each.
// Every operation acts on the host it is given; the slot's keys are read afresh from its INI file.
#include <cstdint>
#include <string>

struct Host;

// With slot n's lock held: starts the process of section Process<n> into slot n (no PauseStart wait).
// False when it could not be created (logged), the slot's old process has not ended, or a stop has begun.
bool LaunchLocked(Host& host, std::int32_t n);

// Starts the process of section Process<n> into slot n and waits its PauseStart. False when it could
// not be created (logged) or a stop has begun.
bool LaunchProcess(Host& host, std::int32_t n);

// LaunchProcess unless the slot already holds a process (then false).
bool LaunchProcessIntoEmptySlot(Host& host, std::int32_t n);

// LaunchProcess (or LaunchProcessIntoEmptySlot) of slots first to last, each process created after those
// below it while their programs load together. Only last may have a PauseStart; it is waited.
void LaunchSlots(Host& host, std::int32_t first, std::int32_t last, bool onlyIntoEmptySlot);

// Asks slot n's process to quit, waits PauseEnd, then terminates it. Empty slots and numbers outside
// the table are ignored.
void EndProcess(Host& host, std::int32_t n);
// Whether slot n holds a process (ended or not) that an end would have to deal with.
bool SlotHasProcess(Host& host, std::int32_t n);
// How long EndProcess of slot n may take at most, on a machine that is not starved.
std::int64_t EndDurationBoundMs(const Host& host, std::int32_t n);

// A bounce of slot n: its end and its new start as one step, so that supervision cannot start the
// slot in between.
void BounceProcessSlot(Host& host, std::int32_t n);
// A bounce of every slot: all ended from the top, then all started from the bottom, while neither
// start-up nor supervision starts anything.
void BounceAllProcesses(Host& host);

// The supervision thread's body, for the host given as its argument: every CheckProcess minutes,
// CheckProcessesOnce. Returns when a stop is requested (RequestStop).
void ProcessCheckThread(void* host);

// One supervision pass over every slot.
void CheckProcessesOnce(Host& host);

// The wait between the quit request and the termination for a PauseEnd value.
std::int64_t EndWaitMilliseconds(const std::string& pauseEnd);
