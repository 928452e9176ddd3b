#pragma once
// Each slot's job: every process its program starts, however it detaches, is in it, ends with the slot's
// end and is counted by it; the slot's limits (MemoryLimitMB, CpuPercent, MaxProcesses) are the job's.
#include <cstdint>

#include "winapi/base/win_types.h"

class IniSnapshot;

// Slot n's job, kept in job: made at its first start (logged and null when it cannot be made: the
// process then starts without one), with the slot's limits as its keys give them now. A limit the
// system cannot give is logged, and the process runs without it.
HANDLE PrepareSlotJob(const IniSnapshot& ini, std::int32_t n, HANDLE& job);

// Ends every process left in a slot's job (none: nothing to do).
void EndSlotJob(HANDLE job);

// How many processes a slot's job holds; -1 when it has no job.
int SlotJobProcessCount(HANDLE job);

// Says once, at the service's start, where a job cannot hold every process it should.
void LogJobKind();
