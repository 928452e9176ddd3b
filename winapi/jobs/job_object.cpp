#include "winapi/jobs/job_object.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "winapi/base/unique_fd.h"
#include "winapi/errors/errors.h"
#include "winapi/jobs/control_group.h"
#include "winapi/process/process.h"
#include "winapi/process/process_container.h"
#include "winapi/process/process_tree.h"

namespace {
constexpr int kEndWaitMs = 10000;

std::atomic<unsigned> g_jobNumber{0};

// Where this process's jobs go: beside it, when its group is the leaf "host" that a service's instance
// group keeps for its host process; else below its own group.
std::string JobRoot()
{
    const std::string own = OwnControlGroup();
    const std::string leaf = "/host";
    if (own.size() > leaf.size() && own.compare(own.size() - leaf.size(), leaf.size(), leaf) == 0)
        return own.substr(0, own.size() - leaf.size());
    return own;
}

// Unique on the machine while this process lives, and after it (its start time is in it): a marked
// job's processes outlive their starter.
std::string NewJobName()
{
    static const unsigned long long started = ProcessStartTime(getpid());
    return "job-" + std::to_string(getpid()) + "-" + std::to_string(started) + "-" + std::to_string(++g_jobNumber);
}

class JobObject : public ProcessContainer {
public:
    // A control group at path, or (path empty) a job of processes marked with its name.
    JobObject(std::string name, std::string path) : m_path(std::move(path)), m_marker(std::move(name))
    {
        if (!m_path.empty()) {
            m_entry.Reset(open((m_path + "/cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC));
            m_group.Reset(open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
    }
    ~JobObject() override
    {
        if (m_killOnClose)
            End();
        if (!m_path.empty())
            RemoveControlGroup(m_path);  // fails, harmlessly, while processes remain in it
    }
    bool Valid() const { return m_path.empty() || (m_entry.Valid() && m_group.Valid()); }

    int EntryDescriptor() const override { return m_entry.Valid() ? m_entry.Get() : -1; }
    int GroupDescriptor() const override { return m_group.Valid() ? m_group.Get() : -1; }
    std::string EnvironmentEntry() const override
    {
        return m_path.empty() ? std::string(kJobVariable) + "=" + m_marker : std::string();
    }
    DWORD Entered(pid_t pid, bool moved) override
    {
        ++m_total;
        if (moved || m_path.empty())
            return ERROR_SUCCESS;  // a marked process carries its variable from its start
        return MoveIntoControlGroup(m_path, pid);
    }
    DWORD Assign(pid_t pid)
    {
        if (m_path.empty())
            return ERROR_NOT_SUPPORTED;  // a running process's environment cannot be marked
        if (DWORD rc = MoveIntoControlGroup(m_path, pid))
            return rc;
        ++m_total;
        return ERROR_SUCCESS;
    }

    std::vector<pid_t> Processes() const
    {
        return m_path.empty() ? MarkedProcesses(kJobVariable, m_marker) : ControlGroupProcesses(m_path);
    }
    bool End()
    {
        if (m_path.empty()) {
            KillMarkedProcesses(kJobVariable, m_marker);
            return true;
        }
        return KillControlGroup(m_path, kEndWaitMs) >= 0;
    }
    bool Holds(pid_t pid) const
    {
        for (pid_t p : Processes())
            if (p == pid)
                return true;
        return false;
    }

    const std::string& Path() const { return m_path; }
    DWORD Total() const { return m_total; }
    void SetKillOnClose(bool on) { m_killOnClose = on; }

    std::mutex lock;  // the limits below
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate{};

private:
    std::string m_path;
    std::string m_marker;
    UniqueFd m_entry;
    UniqueFd m_group;
    std::atomic<DWORD> m_total{0};
    std::atomic<bool> m_killOnClose{false};
};

std::shared_ptr<JobObject> JobOf(HANDLE job)
{
    auto object = ObjectOf<JobObject>(job);
    if (object == nullptr)
        SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

BOOL Failed(DWORD code)
{
    SetLastError(code);
    return 0;
}

DWORD SetExtendedLimits(JobObject& job, const JOBOBJECT_EXTENDED_LIMIT_INFORMATION& info)
{
    const DWORD flags = info.BasicLimitInformation.LimitFlags;
    constexpr DWORD known =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_JOB_MEMORY | JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
    if (flags & ~known)
        return ERROR_NOT_SUPPORTED;
    const bool group = !job.Path().empty();
    if (!group && (flags & (JOB_OBJECT_LIMIT_JOB_MEMORY | JOB_OBJECT_LIMIT_ACTIVE_PROCESS)))
        return ERROR_NOT_SUPPORTED;
    if (group) {
        const std::string memory =
            flags & JOB_OBJECT_LIMIT_JOB_MEMORY ? std::to_string(info.JobMemoryLimit) : std::string("max");
        const std::string pids = flags & JOB_OBJECT_LIMIT_ACTIVE_PROCESS
                                     ? std::to_string(info.BasicLimitInformation.ActiveProcessLimit)
                                     : std::string("max");
        // A limit that is not asked for is only written where its controller is already there.
        if (flags & JOB_OBJECT_LIMIT_JOB_MEMORY || access((job.Path() + "/memory.max").c_str(), F_OK) == 0)
            if (DWORD rc = WriteControlFile(job.Path(), "memory.max", memory))
                return rc;
        if (flags & JOB_OBJECT_LIMIT_ACTIVE_PROCESS || access((job.Path() + "/pids.max").c_str(), F_OK) == 0)
            if (DWORD rc = WriteControlFile(job.Path(), "pids.max", pids))
                return rc;
    }
    job.SetKillOnClose(flags & JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE);
    std::lock_guard<std::mutex> hold(job.lock);
    job.limits = info;
    return ERROR_SUCCESS;
}

DWORD SetCpuRate(JobObject& job, const JOBOBJECT_CPU_RATE_CONTROL_INFORMATION& info)
{
    if (info.ControlFlags & ~(JOB_OBJECT_CPU_RATE_CONTROL_ENABLE | JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP))
        return ERROR_NOT_SUPPORTED;
    const bool on = info.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_ENABLE;
    if (on && (!(info.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP) || info.CpuRate == 0 || info.CpuRate > 10000))
        return ERROR_INVALID_PARAMETER;
    if (job.Path().empty())
        return on ? ERROR_NOT_SUPPORTED : ERROR_SUCCESS;
    // CpuRate is of all processors; cpu.max's quota is of one per period.
    constexpr long long kPeriodUs = 100000;
    const long processors = sysconf(_SC_NPROCESSORS_ONLN) > 0 ? sysconf(_SC_NPROCESSORS_ONLN) : 1;
    const std::string value =
        on ? std::to_string(kPeriodUs * processors * info.CpuRate / 10000) + " " + std::to_string(kPeriodUs)
           : "max " + std::to_string(kPeriodUs);
    if (on || access((job.Path() + "/cpu.max").c_str(), F_OK) == 0)
        if (DWORD rc = WriteControlFile(job.Path(), "cpu.max", value))
            return rc;
    std::lock_guard<std::mutex> hold(job.lock);
    job.rate = info;
    return ERROR_SUCCESS;
}
}  // namespace

namespace {
std::atomic<bool> g_markedOnly{false};
}  // namespace

bool JobsUseControlGroups()
{
    static const bool use = ControlGroupsUsable() && !JobRoot().empty();
    return use && !g_markedOnly.load();
}

void UseMarkedJobs(bool marked) { g_markedOnly = marked; }

HANDLE CreateJobObjectA(void*, const char* name)
{
    if (name != nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    const std::string jobName = NewJobName();
    std::string path;
    if (JobsUseControlGroups()) {
        path = JobRoot() + "/" + jobName;
        if (DWORD rc = MakeControlGroup(path)) {
            SetLastError(rc);
            return nullptr;
        }
    }
    auto job = std::make_shared<JobObject>(jobName, path);
    if (!job->Valid()) {
        const DWORD code = WinErrorFromErrno(errno);
        job.reset();
        SetLastError(code);
        return nullptr;
    }
    return OpenHandle(std::move(job));
}

BOOL AssignProcessToJobObject(HANDLE job, HANDLE process)
{
    const auto object = JobOf(job);
    if (object == nullptr)
        return 0;
    const DWORD pid = GetProcessId(process);
    if (pid == 0)
        return 0;
    if (DWORD rc = object->Assign(static_cast<pid_t>(pid)))
        return Failed(rc);
    return 1;
}

BOOL TerminateJobObject(HANDLE job, unsigned)
{
    const auto object = JobOf(job);
    if (object == nullptr)
        return 0;
    if (!object->End())
        return Failed(ERROR_ACCESS_DENIED);
    return 1;
}

BOOL QueryInformationJobObject(HANDLE job, JOBOBJECTINFOCLASS infoClass, void* info, DWORD length, DWORD* returnLength)
{
    const auto object = JobOf(job);
    if (object == nullptr)
        return 0;
    if (info == nullptr)
        return Failed(ERROR_INVALID_PARAMETER);
    switch (infoClass) {
    case JobObjectBasicProcessIdList: {
        if (length < offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList))
            return Failed(ERROR_INSUFFICIENT_BUFFER);
        auto* list = static_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(info);
        const std::vector<pid_t> pids = object->Processes();
        const size_t room = (length - offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList)) / sizeof(ULONG_PTR);
        list->NumberOfAssignedProcesses = static_cast<DWORD>(pids.size());
        list->NumberOfProcessIdsInList = static_cast<DWORD>(std::min(room, pids.size()));
        for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i)
            list->ProcessIdList[i] = static_cast<ULONG_PTR>(pids[i]);
        if (returnLength)
            *returnLength = static_cast<DWORD>(offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList) +
                                               list->NumberOfProcessIdsInList * sizeof(ULONG_PTR));
        return room < pids.size() ? Failed(ERROR_MORE_DATA) : 1;
    }
    case JobObjectBasicAccountingInformation: {
        if (length < sizeof(JOBOBJECT_BASIC_ACCOUNTING_INFORMATION))
            return Failed(ERROR_INSUFFICIENT_BUFFER);
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION a{};
        if (!object->Path().empty()) {
            // cpu.stat is in every group, with or without the cpu controller; microseconds.
            a.TotalUserTime.QuadPart = static_cast<LONGLONG>(ControlFileValue(object->Path(), "cpu.stat", "user_usec") * 10);
            a.TotalKernelTime.QuadPart =
                static_cast<LONGLONG>(ControlFileValue(object->Path(), "cpu.stat", "system_usec") * 10);
            a.ThisPeriodTotalUserTime = a.TotalUserTime;
            a.ThisPeriodTotalKernelTime = a.TotalKernelTime;
        }
        a.ActiveProcesses = static_cast<DWORD>(object->Processes().size());
        a.TotalProcesses = std::max(object->Total(), a.ActiveProcesses);
        std::memcpy(info, &a, sizeof a);
        if (returnLength)
            *returnLength = sizeof a;
        return 1;
    }
    case JobObjectExtendedLimitInformation: {
        if (length < sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION))
            return Failed(ERROR_INSUFFICIENT_BUFFER);
        std::lock_guard<std::mutex> hold(object->lock);
        std::memcpy(info, &object->limits, sizeof object->limits);
        if (returnLength)
            *returnLength = sizeof object->limits;
        return 1;
    }
    default:
        return Failed(ERROR_NOT_SUPPORTED);
    }
}

BOOL SetInformationJobObject(HANDLE job, JOBOBJECTINFOCLASS infoClass, void* info, DWORD length)
{
    const auto object = JobOf(job);
    if (object == nullptr)
        return 0;
    if (info == nullptr)
        return Failed(ERROR_INVALID_PARAMETER);
    DWORD rc = ERROR_NOT_SUPPORTED;
    if (infoClass == JobObjectExtendedLimitInformation) {
        if (length < sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION))
            return Failed(ERROR_INSUFFICIENT_BUFFER);
        rc = SetExtendedLimits(*object, *static_cast<const JOBOBJECT_EXTENDED_LIMIT_INFORMATION*>(info));
    } else if (infoClass == JobObjectCpuRateControlInformation) {
        if (length < sizeof(JOBOBJECT_CPU_RATE_CONTROL_INFORMATION))
            return Failed(ERROR_INSUFFICIENT_BUFFER);
        rc = SetCpuRate(*object, *static_cast<const JOBOBJECT_CPU_RATE_CONTROL_INFORMATION*>(info));
    }
    return rc == ERROR_SUCCESS ? 1 : Failed(rc);
}

BOOL IsProcessInJob(HANDLE process, HANDLE job, BOOL* result)
{
    if (result == nullptr)
        return Failed(ERROR_INVALID_PARAMETER);
    const DWORD pid = GetProcessId(process);
    if (pid == 0)
        return 0;
    if (job == nullptr) {
        // In a job made here: in a group below this process's job root other than its own.
        std::ifstream groups("/proc/" + std::to_string(pid) + "/cgroup");
        std::string line, own = OwnControlGroup().substr(ControlGroupMount().size());
        const std::string root = JobRoot().substr(ControlGroupMount().size());
        *result = 0;
        while (std::getline(groups, line))
            if (line.rfind("0::", 0) == 0)
                *result = line.substr(3) != own && line.compare(3, root.size(), root) == 0;
        return 1;
    }
    const auto object = JobOf(job);
    if (object == nullptr)
        return 0;
    *result = object->Holds(static_cast<pid_t>(pid));
    return 1;
}
