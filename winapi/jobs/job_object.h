#pragma once
#if defined(_WIN32)
// Windows has job objects itself.
#include "winapi/base/win_types.h"
#else
// Job objects: a set of processes that a process cannot leave, however it detaches (a fork, a session
// of its own, a rewritten environment), ended together and limited together. On the kernel's control
// groups (cgroup v2) where they can be made, one group per job, below the group of the process that
// makes it (below its instance's group, for a service's host); elsewhere a job finds its processes by
// a variable its processes inherit, which a process that drops or rewrites its environment escapes
// (JobsUseControlGroups tells which).
#include <cstddef>
#include <cstdint>
#include <string>

#include "winapi/base/win_types.h"
#include "winapi/errors/errors.h"

using ULONG_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WORD = std::uint16_t;

enum JOBOBJECTINFOCLASS {
    JobObjectBasicAccountingInformation = 1,
    JobObjectBasicProcessIdList = 3,
    JobObjectExtendedLimitInformation = 9,
    JobObjectCpuRateControlInformation = 15,
};

struct JOBOBJECT_BASIC_ACCOUNTING_INFORMATION {
    LARGE_INTEGER TotalUserTime;  // 100 ns units
    LARGE_INTEGER TotalKernelTime;
    LARGE_INTEGER ThisPeriodTotalUserTime;
    LARGE_INTEGER ThisPeriodTotalKernelTime;
    DWORD TotalPageFaultCount;
    DWORD TotalProcesses;  // processes started into or assigned to the job through this layer
    DWORD ActiveProcesses;
    DWORD TotalTerminatedProcesses;
};

struct JOBOBJECT_BASIC_PROCESS_ID_LIST {
    DWORD NumberOfAssignedProcesses;
    DWORD NumberOfProcessIdsInList;
    ULONG_PTR ProcessIdList[1];
};

struct JOBOBJECT_BASIC_LIMIT_INFORMATION {
    LARGE_INTEGER PerProcessUserTimeLimit;
    LARGE_INTEGER PerJobUserTimeLimit;
    DWORD LimitFlags;
    SIZE_T MinimumWorkingSetSize;
    SIZE_T MaximumWorkingSetSize;
    DWORD ActiveProcessLimit;
    ULONG_PTR Affinity;
    DWORD PriorityClass;
    DWORD SchedulingClass;
};

struct IO_COUNTERS {
    std::uint64_t ReadOperationCount, WriteOperationCount, OtherOperationCount;
    std::uint64_t ReadTransferCount, WriteTransferCount, OtherTransferCount;
};

struct JOBOBJECT_EXTENDED_LIMIT_INFORMATION {
    JOBOBJECT_BASIC_LIMIT_INFORMATION BasicLimitInformation;
    IO_COUNTERS IoInfo;
    SIZE_T ProcessMemoryLimit;
    SIZE_T JobMemoryLimit;
    SIZE_T PeakProcessMemoryUsed;
    SIZE_T PeakJobMemoryUsed;
};

struct JOBOBJECT_CPU_RATE_CONTROL_INFORMATION {
    DWORD ControlFlags;
    union {
        DWORD CpuRate;  // hundredths of a percent of all processors
        DWORD Weight;
        struct {
            WORD MinRate;
            WORD MaxRate;
        };
    };
};

constexpr DWORD JOB_OBJECT_LIMIT_ACTIVE_PROCESS = 0x8;
constexpr DWORD JOB_OBJECT_LIMIT_PROCESS_MEMORY = 0x100;
constexpr DWORD JOB_OBJECT_LIMIT_JOB_MEMORY = 0x200;
constexpr DWORD JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE = 0x2000;
constexpr DWORD JOB_OBJECT_CPU_RATE_CONTROL_ENABLE = 0x1;
constexpr DWORD JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP = 0x4;

// A new job, unnamed (a name is refused with ERROR_NOT_SUPPORTED: nothing here opens a job by name).
// Null, with the last error, when its group cannot be made.
HANDLE CreateJobObjectA(void* attributes, const char* name);

// Puts a running process into the job, and what it starts from then on. A process started into the job
// (PROC_THREAD_ATTRIBUTE_JOB_LIST) is in it before its program runs: prefer that.
BOOL AssignProcessToJobObject(HANDLE job, HANDLE process);

// Ends every process of the job with exitCode (processes end by SIGKILL: their exit code is the
// signal's) and returns once they have ended, within a bound.
BOOL TerminateJobObject(HANDLE job, unsigned exitCode);

// JobObjectBasicProcessIdList (ERROR_MORE_DATA when the list does not hold them all: the count is
// still set), JobObjectBasicAccountingInformation, JobObjectExtendedLimitInformation (the limits set).
BOOL QueryInformationJobObject(HANDLE job, JOBOBJECTINFOCLASS infoClass, void* info, DWORD length,
                               DWORD* returnLength);

// JobObjectExtendedLimitInformation: KILL_ON_JOB_CLOSE (the job's processes end when its last handle
// closes), JOB_MEMORY (memory.max), ACTIVE_PROCESS (pids.max); JobObjectCpuRateControlInformation with
// ENABLE | HARD_CAP (cpu.max). ERROR_NOT_SUPPORTED, and nothing changed, for a limit the kernel does
// not offer here (its controller not enabled for the job's group, or no control groups at all) and for
// PROCESS_MEMORY.
BOOL SetInformationJobObject(HANDLE job, JOBOBJECTINFOCLASS infoClass, void* info, DWORD length);

// Whether the process is in the job (job null: in any job made here).
BOOL IsProcessInJob(HANDLE process, HANDLE job, BOOL* result);

// Whether jobs here are control groups (true) or processes marked by an inherited variable (false).
bool JobsUseControlGroups();
// For tests of the marked jobs where control groups work: jobs made after the call are marked ones
// (marked true), or what the system allows again (false).
void UseMarkedJobs(bool marked);

// The variable a job's processes carry where jobs are not control groups.
constexpr const char* kJobVariable = "ORVNT_JOB";
#endif
