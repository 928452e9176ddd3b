#include "slot_job.h"

#include <string>
#include <vector>

#include "settings/ini_snapshot.h"
#include "settings/ini_values.h"
#include "log/log.h"
#include "settings/settings.h"
#include "log/text_format.h"
#include "winapi/errors/errors.h"
#include "winapi/jobs/job_object.h"

namespace {
// A limit key's value: absent (0), a number above 0, or malformed (-1, logged).
std::int64_t LimitKey(const IniSnapshot& ini, std::int32_t n, const char* key)
{
    const std::string text = ProcessKey(ini, n, key, "");
    if (text.empty())
        return 0;
    const std::int32_t value = IniNumber(text);
    if (value <= 0 || text.find_first_not_of("0123456789") != std::string::npos) {
        Log(Format("The %s of process %d, '%s', is not a whole number above 0; the process runs without it\n", key, n,
                   text.c_str()));
        return -1;
    }
    return value;
}

void LogUnavailable(const char* key, std::int32_t n, DWORD code)
{
    Log(Format("The %s of process %d cannot be had here, error code = %d, %s; the process runs without it\n", key, n,
               static_cast<int>(code), SystemMessageText(code).c_str()));
}

void ApplyLimits(const IniSnapshot& ini, std::int32_t n, HANDLE job)
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
        LogCallFailure("SetInformationJobObject", GetLastError());
    // Each limit on its own, so that one the system cannot give does not take the others with it.
    const std::int64_t memoryMb = LimitKey(ini, n, "MemoryLimitMB");
    if (memoryMb > 0) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION memory = limits;
        memory.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_JOB_MEMORY;
        memory.JobMemoryLimit = static_cast<SIZE_T>(memoryMb) << 20;
        if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &memory, sizeof memory))
            limits = memory;
        else
            LogUnavailable("MemoryLimitMB", n, GetLastError());
    }
    const std::int64_t processes = LimitKey(ini, n, "MaxProcesses");
    if (processes > 0) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION count = limits;
        count.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
        count.BasicLimitInformation.ActiveProcessLimit = static_cast<DWORD>(processes);
        if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &count, sizeof count))
            LogUnavailable("MaxProcesses", n, GetLastError());
    }
    const std::int64_t percent = LimitKey(ini, n, "CpuPercent");
    if (percent > 100) {
        Log(Format("The CpuPercent of process %d, %d, is more than 100; the process runs without it\n", n,
                   static_cast<int>(percent)));
    } else if (percent > 0) {
        JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate{};
        rate.ControlFlags = JOB_OBJECT_CPU_RATE_CONTROL_ENABLE | JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP;
        rate.CpuRate = static_cast<DWORD>(percent * 100);
        if (!SetInformationJobObject(job, JobObjectCpuRateControlInformation, &rate, sizeof rate))
            LogUnavailable("CpuPercent", n, GetLastError());
    }
}
}  // namespace

HANDLE PrepareSlotJob(const IniSnapshot& ini, std::int32_t n, HANDLE& job)
{
    if (job == nullptr) {
        job = CreateJobObjectA(nullptr, nullptr);
        if (job == nullptr) {
            LogCallFailure("CreateJobObject", GetLastError());
            return nullptr;
        }
    }
    ApplyLimits(ini, n, job);
    return job;
}

void EndSlotJob(HANDLE job)
{
    if (job != nullptr)
        TerminateJobObject(job, 0);
}

int SlotJobProcessCount(HANDLE job)
{
    if (job == nullptr)
        return -1;
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting, nullptr))
        return -1;
    return static_cast<int>(accounting.ActiveProcesses);
}

void LogJobKind()
{
#if !defined(_WIN32)
    if (!JobsUseControlGroups())
        Log("No control group (cgroup v2) can be made here: each slot's job finds its processes by a variable "
            "they inherit, and a process that drops or rewrites its environment leaves its job\n");
#endif
}
