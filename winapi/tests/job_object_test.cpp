// Jobs: every process started into one stays in it however it detaches, is listed, limited and ended
// with it; on control groups where they can be written, and on marked processes elsewhere.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "winapi/jobs/control_group.h"
#include "winapi/jobs/job_object.h"
#include "winapi/process/process.h"
#include "winapi/process/process_starts.h"
#include "winapi/process/process_tree.h"
#include "winapi/process/start_request.h"

namespace {
struct StartedInJob {
    BOOL created = 0;
    DWORD error = 0;
    PROCESS_INFORMATION info{};
};

// asARun: as one start of a run (ProcessStarts), which waits for the program within its bound whoever
// starts it; else by CreateProcessA.
StartedInJob StartInJob(HANDLE job, const std::string& commandLine, bool asARun = false)
{
    std::size_t size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<unsigned char> memory(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory.data());
    EXPECT_TRUE(InitializeProcThreadAttributeList(list, 1, 0, &size));
    EXPECT_TRUE(UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, &job, sizeof job, nullptr, nullptr));
    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.lpAttributeList = list;
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    StartedInJob s;
    if (asARun) {
        ProcessStarts starts;
        const std::size_t n = starts.Start(nullptr, line.data(), 0, EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                           &startup.StartupInfo);
        s.created = starts.Finish(n, &s.info);
    } else {
        s.created = CreateProcessA(nullptr, line.data(), nullptr, nullptr, 0, EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                   nullptr, &startup.StartupInfo, &s.info);
    }
    s.error = s.created ? 0 : GetLastError();
    DeleteProcThreadAttributeList(list);
    return s;
}

std::vector<DWORD> JobProcesses(HANDLE job)
{
    std::vector<unsigned char> memory(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + 64 * sizeof(ULONG_PTR));
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(memory.data());
    std::vector<DWORD> pids;
    if (QueryInformationJobObject(job, JobObjectBasicProcessIdList, list, static_cast<DWORD>(memory.size()), nullptr))
        for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i)
            pids.push_back(static_cast<DWORD>(list->ProcessIdList[i]));
    return pids;
}

// Alive and not a zombie (an ended descendant comes back to the starter, a child subreaper).
bool Alive(pid_t pid) { return ProcessStartTime(pid) != 0; }

template <class F>
bool WaitUntil(F condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A program that leaves its process group and session twice over, drops its environment, and notes the
// pid of the one left running in file.
std::string Detacher(const std::string& file)
{
    return "/bin/sh -c \"setsid sh -c 'setsid env -i sh -c \\\"echo \\$\\$ > " + file +
           ".part; mv " + file + ".part " + file + "; exec sleep 600\\\" &' ; exec sleep 600\"";
}

pid_t ReadPid(const std::string& file)
{
    pid_t pid = 0;
    std::ifstream(file) >> pid;
    return pid;
}

class Jobs : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        UseMarkedJobs(!GetParam());
        if (GetParam() && (geteuid() != 0 || !ControlGroupsUsable()))
            GTEST_SKIP() << "no cgroup v2 hierarchy can be written here";
        ASSERT_EQ(JobsUseControlGroups(), GetParam());
        char pattern[] = "/tmp/orvnt-jobs-XXXXXX";
        m_dir = mkdtemp(pattern);
    }
    void TearDown() override
    {
        if (!m_dir.empty())
            std::system(("rm -rf " + m_dir).c_str());
    }
    std::string m_dir;
};
}  // namespace

TEST_P(Jobs, AProcessThatDetachesEveryWayStaysInItsJobAndEndsWithIt)
{
    if (GetParam() && !ChildrenCanLoadTogether())
        GTEST_SKIP() << "each start is made whole here: a process enters its job just after its program starts, "
                        "and what it starts before then is outside";
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    ASSERT_NE(job, nullptr) << GetLastError();
    const std::string file = m_dir + "/detached";
    // The marked jobs' processes are found by their environment: env -i is what escapes those.
    const std::string line = GetParam() ? Detacher(file)
                                        : "/bin/sh -c \"setsid sh -c 'echo $$ > " + file + ".part; mv " + file +
                                              ".part " + file + "; exec sleep 600' & exec sleep 600\"";
    StartedInJob s = StartInJob(job, line);
    ASSERT_TRUE(s.created) << s.error;
    ASSERT_TRUE(WaitUntil([&] { return ReadPid(file) > 0; }));
    const pid_t detached = ReadPid(file);
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<DWORD> pids = JobProcesses(job);
        return std::find(pids.begin(), pids.end(), static_cast<DWORD>(detached)) != pids.end() &&
               std::find(pids.begin(), pids.end(), s.info.dwProcessId) != pids.end();
    }));
    BOOL in = 0;
    EXPECT_TRUE(IsProcessInJob(s.info.hProcess, job, &in));
    EXPECT_TRUE(in);
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    ASSERT_TRUE(QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof accounting, nullptr));
    EXPECT_GE(accounting.ActiveProcesses, 2u);
    EXPECT_GE(accounting.TotalProcesses, 1u);

    ASSERT_TRUE(TerminateJobObject(job, 1));
    EXPECT_TRUE(WaitUntil([&] { return !Alive(detached); }));
    EXPECT_EQ(WaitForSingleObject(s.info.hProcess, 30000), WAIT_OBJECT_0);
    EXPECT_TRUE(JobProcesses(job).empty());
    ReapEndedChildren();
    CloseHandle(s.info.hProcess);
    CloseHandle(job);
}

TEST_P(Jobs, TheLastHandleOfAKillOnCloseJobEndsItsProcesses)
{
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    ASSERT_NE(job, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ASSERT_TRUE(SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits));
    StartedInJob s = StartInJob(job, "/bin/sleep 600");
    ASSERT_TRUE(s.created) << s.error;
    CloseHandle(job);
    EXPECT_EQ(WaitForSingleObject(s.info.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(s.info.hProcess);
}

TEST_P(Jobs, ALimitTheKernelDoesNotOfferHereIsRefusedAndChangesNothing)
{
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    ASSERT_NE(job, nullptr);
    const std::string parent = OwnControlGroup();
    std::ifstream offered(parent + "/cgroup.controllers");
    std::string all((std::istreambuf_iterator<char>(offered)), std::istreambuf_iterator<char>());
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_JOB_MEMORY;
    limits.JobMemoryLimit = 64u << 20;
    const BOOL set = SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    if (GetParam() && all.find("memory") != std::string::npos) {
        EXPECT_TRUE(set) << GetLastError();
    } else {
        EXPECT_FALSE(set);
        EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION now{};
        ASSERT_TRUE(QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &now, sizeof now, nullptr));
        EXPECT_EQ(now.BasicLimitInformation.LimitFlags, 0u);
    }
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    EXPECT_FALSE(SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(CreateJobObjectA(nullptr, "named"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    CloseHandle(job);
}

INSTANTIATE_TEST_SUITE_P(ControlGroupsAndMarks, Jobs, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "ControlGroups" : "Marked"; });

// A child held before its program (here: frozen as it enters its job's frozen group; in use, stopped
// by SIGSTOP) fails its start within the bound and is ended; it never holds its starter for good.
TEST(JobStarts, AChildThatNeverReachesItsProgramFailsItsStartAndEnds)
{
    UseMarkedJobs(false);
    if (geteuid() != 0 || !JobsUseControlGroups())
        GTEST_SKIP() << "no cgroup v2 hierarchy can be written here";
    if (!ChildrenCanLoadTogether())
        GTEST_SKIP() << "each start is made whole here (posix_spawn returns once the program runs)";
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    ASSERT_NE(job, nullptr);
    // The job's group: the newest this process made below its own.
    std::string group;
    unsigned newest = 0;
    const std::string prefix = "job-" + std::to_string(getpid()) + "-";
    for (const auto& e : std::filesystem::directory_iterator(OwnControlGroup())) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0)
            continue;
        const unsigned number = static_cast<unsigned>(std::stoul(name.substr(name.rfind('-') + 1)));
        if (number >= newest) {
            newest = number;
            group = e.path().string();
        }
    }
    ASSERT_FALSE(group.empty());
    std::ofstream(group + "/cgroup.freeze") << "1";
    // A run's start, as every start is for a caller less than root (a root caller's own one-off start
    // waits inside the clone, as posix_spawn does: nobody but root can hold a child of root's).
    StartedInJob s = StartInJob(job, "/bin/sleep 600", true);
    EXPECT_FALSE(s.created);
    EXPECT_EQ(s.error, WAIT_TIMEOUT);
    EXPECT_TRUE(WaitUntil([&] { return JobProcesses(job).empty(); }));
    CloseHandle(job);
}
