#include "winapi/process/process_starts.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <shared_mutex>

#include "winapi/errors/errors.h"
#include "winapi/kernel/wait_objects.h"
#include "winapi/process/process_objects.h"
#include "winapi/process/raw_syscall.h"
#include "winapi/process/start_request.h"

#if defined(__has_attribute)
#if __has_attribute(disable_sanitizer_instrumentation)
#define ORVNT_UNINSTRUMENTED __attribute__((disable_sanitizer_instrumentation))
#endif
#endif
#ifndef ORVNT_UNINSTRUMENTED
#define ORVNT_UNINSTRUMENTED __attribute__((no_sanitize("address", "thread", "undefined")))
#endif

namespace {
// The kernel's own sigaction and rlimit, as its calls take them.
struct KernelSigaction {
    unsigned long handler;  // 0: the default disposition
    unsigned long flags;
    unsigned long restorer;
    unsigned long mask;
};
struct KernelLimit {
    std::uint64_t current;
    std::uint64_t most;
};

// All the child reads: its ChildSetUp in the kernel's terms, with the report pipe, laid out by the parent
// before the clone and left alone until the child has exec'd or ended.
struct ChildPlan {
    const char* program;
    char* const* argv;
    char* const* envp;
    const char* dir;  // null: the parent's
    int streams[3];   // what becomes descriptor 0, 1, 2; -1: kept
    bool ownSession;
    int enterGroup;  // cgroup.procs of the job's group, or -1
    int report;  // the pipe that carries an errno to the parent when the start fails, closed by the exec
    bool setLimit;
    KernelLimit limit;
    KernelSigaction byDefault;
    unsigned long noSignals;
};

constexpr std::size_t kChildStackBytes = 32 * 1024;  // the child needs a few hundred bytes; only what it touches is resident
constexpr int kReportFd = 3;  // where the report goes before the child closes every higher descriptor
constexpr int kLastSignal = 64;

// The new process, on a stack of its own but in the parent's memory until its exec. So it makes its
// system calls without the C library (whose wrappers write errno, a variable of the parent's thread)
// and reads nothing but its plan. Every signal is blocked when it begins, and a handler of the parent
// must not run here: all go back to their default before any is let through.
ORVNT_UNINSTRUMENTED int LoadProgram(void* raw)
{
    const ChildPlan& plan = *static_cast<const ChildPlan*>(raw);
    int report = plan.report;
    for (int sig = 1; sig <= kLastSignal; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP)
            RawSyscall(SYS_rt_sigaction, sig, reinterpret_cast<long>(&plan.byDefault), 0, sizeof plan.noSignals);
    }
    // Into its job first: whatever it becomes from here on, it cannot leave.
    long rc = 0;
    if (plan.enterGroup >= 0) {
        const char self = '0';
        rc = RawSyscall(SYS_write, plan.enterGroup, reinterpret_cast<long>(&self), 1);
    }
    if (rc >= 0)
        rc = plan.ownSession ? RawSyscall(SYS_setsid) : RawSyscall(SYS_setpgid, 0, 0);
    for (int fd = 0; fd < 3 && rc >= 0; ++fd) {
        const int from = plan.streams[fd];
        if (from >= 0)  // a descriptor already in place only loses its close-on-exec
            rc = from == fd ? RawSyscall(SYS_fcntl, fd, F_SETFD, 0) : RawSyscall(SYS_dup3, from, fd, 0);
    }
    if (rc >= 0 && report != kReportFd) {
        rc = RawSyscall(SYS_dup3, report, kReportFd, O_CLOEXEC);
        if (rc >= 0)
            report = kReportFd;
    }
    if (rc >= 0)
        rc = RawSyscall(SYS_close_range, kReportFd + 1, ~0U, 0);
    if (rc >= 0 && plan.dir != nullptr)
        rc = RawSyscall(SYS_chdir, reinterpret_cast<long>(plan.dir));
    if (rc >= 0 && plan.setLimit)
        rc = RawSyscall(SYS_prlimit64, 0, RLIMIT_NOFILE, reinterpret_cast<long>(&plan.limit), 0);
    if (rc >= 0)
        rc = RawSyscall(SYS_rt_sigprocmask, SIG_SETMASK, reinterpret_cast<long>(&plan.noSignals), 0,
                        sizeof plan.noSignals);
    if (rc >= 0)
        rc = RawSyscall(SYS_execve, reinterpret_cast<long>(plan.program), reinterpret_cast<long>(plan.argv),
                        reinterpret_cast<long>(plan.envp));
    const int error = static_cast<int>(-rc);
    RawSyscall(SYS_write, report, reinterpret_cast<long>(&error), sizeof error);
    RawSyscall(SYS_exit_group, 127);
    return 127;
}

#if defined(__x86_64__)
// clone3's arguments, as the kernel takes them (the size that has the cgroup field).
struct CloneArgs {
    std::uint64_t flags, pidfd, childTid, parentTid, exitSignal, stack, stackSize, tls, setTid, setTidSize, cgroup;
};
constexpr std::uint64_t kCloneIntoCgroup = 0x200000000ULL;
constexpr long kClone3 = 435;

// clone3 for a child that runs fn(arg) on the stack the arguments give and then ends: the child leaves
// the call on that stack, so it must go straight into fn, which the C library's clone does for clone but
// not for clone3. The parent gets the child's pid, or a negative errno.
ORVNT_UNINSTRUMENTED long RawClone3(CloneArgs* args, int (*fn)(void*), void* arg)
{
    long result;
    register long function __asm__("r12") = reinterpret_cast<long>(fn);
    register long argument __asm__("r13") = reinterpret_cast<long>(arg);
    __asm__ volatile("syscall\n\t"
                     "test %%rax, %%rax\n\t"
                     "jnz 1f\n\t"
                     "xor %%ebp, %%ebp\n\t"
                     "mov %%r13, %%rdi\n\t"
                     "call *%%r12\n\t"
                     "mov %%eax, %%edi\n\t"
                     "mov $231, %%eax\n\t"  // exit_group
                     "syscall\n\t"
                     "hlt\n\t"
                     "1:\n\t"
                     : "=a"(result)
                     : "a"(kClone3), "D"(args), "S"(sizeof(CloneArgs)), "r"(function), "r"(argument)
                     : "rcx", "r11", "memory");
    return result;
}
#endif

// Whether clone3 can create a child straight into a control group here (Linux 5.7); learnt at the
// first try, false for good after a refusal that says the kernel lacks it.
std::atomic<bool> g_intoGroupRefused{false};

// Every signal blocked on this thread, the C library's own included, while a child that shares its
// memory is made.
class AllSignalsBlocked {
public:
    AllSignalsBlocked()
    {
        const unsigned long all = ~0UL;
        syscall(SYS_rt_sigprocmask, SIG_SETMASK, &all, &m_before, sizeof m_before);
    }
    ~AllSignalsBlocked() { syscall(SYS_rt_sigprocmask, SIG_SETMASK, &m_before, nullptr, sizeof m_before); }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

private:
    unsigned long m_before = 0;
};

#if defined(__SANITIZE_THREAD__)
#define ORVNT_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVNT_THREAD_SANITIZER 1
#endif
#endif

}  // namespace

// Where the system cannot make such a child (no close_range before Linux 5.9, which also has pidfds
// from clone), each start is made whole at once with posix_spawn. So does a build for the thread
// sanitizer, whose clone runs its own code in the child, which in shared memory is the parent's.
bool ChildrenCanLoadTogether()
{
#if ORVNT_HAVE_RAW_SYSCALL && !defined(ORVNT_THREAD_SANITIZER)
    static const bool can = syscall(SYS_close_range, ~0U, ~0U, 0) == 0;
    return can;
#else
    return false;
#endif
}

struct ProcessStarts::Pending {
    StartRequest request;
    ChildPlan plan{};
    std::unique_ptr<char[]> stack;
    UniqueFd report;  // its read end: the errno of a failed start, or nothing once the program is loaded
    DWORD failure = ERROR_SUCCESS;  // of a start that never had a process
    PROCESS_INFORMATION info{};
    bool finished = false;

    // The errno the child reported, 0 when its program was loaded, ETIMEDOUT when it had not reached
    // its program within the bound (it is then killed: a stopped child ends too). On return the child no
    // longer uses this memory: the report's end closes at its exec or its exit, after it has left it.
    int WaitUntilLoaded()
    {
        int error = 0;
        std::size_t have = 0;
        char* into = reinterpret_cast<char*>(&error);
        bool late = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLoadBoundMs);
        while (report.Valid()) {
            if (!late) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                pollfd p{report.Get(), POLLIN, 0};
                const int ready = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
                if (ready < 0 && errno == EINTR)
                    continue;
                if (ready == 0 && info.hProcess != nullptr) {
                    late = true;
                    TerminateProcess(info.hProcess, 1);  // the report's end closes as it dies
                }
            }
            char spill[sizeof error];
            const ssize_t got = read(report.Get(), have < sizeof error ? into + have : spill,
                                     have < sizeof error ? sizeof error - have : sizeof spill);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            have += static_cast<std::size_t>(got);
        }
        report.Reset();
        stack.reset();
        if (late)
            return ETIMEDOUT;
        return have >= sizeof error ? error : 0;
    }
};

ProcessStarts::ProcessStarts() = default;

ProcessStarts::ProcessStarts(OneStart) : m_waitInClone(geteuid() == 0) {}

ProcessStarts::~ProcessStarts()
{
    for (const auto& start : m_starts) {
        if (start->finished || start->info.hProcess == nullptr)
            continue;
        start->WaitUntilLoaded();
        TerminateProcess(start->info.hProcess, 1);
        CloseHandle(start->info.hProcess);
    }
}

std::size_t ProcessStarts::Start(const char* applicationName, char* commandLine, BOOL inheritHandles,
                                 DWORD creationFlags, void* environment, const char* currentDirectory,
                                 const STARTUPINFOA* startupInfo)
{
    m_starts.push_back(std::make_unique<Pending>());
    const std::size_t number = m_starts.size() - 1;
    Pending& start = *m_starts.back();
    (void)inheritHandles;  // nothing beyond the standard streams is inherited in any case
    if (DWORD rc = MakeStartRequest(applicationName, commandLine, creationFlags, environment, currentDirectory,
                                    startupInfo, start.request)) {
        start.failure = rc;
        return number;
    }
    const auto whole = [&] {
        if (!SpawnWhole(start.request, &start.info))
            start.failure = GetLastError();
        return number;
    };
    if (!ChildrenCanLoadTogether())
        return whole();
    const StartRequest& request = start.request;
    const ChildSetUp setUp = PlanChildSetUp(request);
    if (setUp.nullByPath)
        return whole();  // posix_spawn opens /dev/null for it

    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        start.failure = WinErrorFromErrno(errno);
        return number;
    }
    start.report.Reset(ends[0]);
    UniqueFd reportWrite(ends[1]);
    if (reportWrite.Get() < kReportFd)  // it must not be one of the descriptors the child replaces
        reportWrite.Reset(fcntl(ends[1], F_DUPFD_CLOEXEC, kReportFd));
    if (!reportWrite.Valid()) {
        start.failure = WinErrorFromErrno(errno);
        start.report.Reset();
        return number;
    }

    ChildPlan& plan = start.plan;
    plan.program = request.program.c_str();
    plan.argv = request.argv.data();
    plan.envp = request.envp.data();
    plan.dir = setUp.dir;
    for (int fd = 0; fd < 3; ++fd)
        plan.streams[fd] = setUp.streams[fd];
    plan.ownSession = setUp.ownSession;
    plan.enterGroup = setUp.intoJob ? request.container->EntryDescriptor() : -1;
    plan.report = reportWrite.Get();
    plan.setLimit = setUp.setLimit;
    plan.limit = KernelLimit{setUp.limit.rlim_cur, setUp.limit.rlim_max};
    start.stack.reset(new char[kChildStackBytes]);
    void* stackTop = reinterpret_cast<void*>(
        (reinterpret_cast<std::uintptr_t>(start.stack.get()) + kChildStackBytes) & ~static_cast<std::uintptr_t>(15));

    BecomeChildSubreaper();
    std::shared_lock<std::shared_mutex> noReaping(ReaperLock());
    int pidfd = -1;
    pid_t pid = -1;
    const unsigned long vfork = m_waitInClone ? CLONE_VFORK : 0;
    {
        AllSignalsBlocked blocked;
#if defined(__x86_64__)
        const int group = request.container != nullptr ? request.container->GroupDescriptor() : -1;
        if (group >= 0 && !g_intoGroupRefused.load()) {
            // Created in its group: it has nothing to move, and is never outside.
            CloneArgs args{};
            args.flags = CLONE_VM | CLONE_PIDFD | vfork | kCloneIntoCgroup;
            args.pidfd = reinterpret_cast<std::uint64_t>(&pidfd);
            args.exitSignal = SIGCHLD;
            args.stack = reinterpret_cast<std::uint64_t>(start.stack.get());
            args.stackSize = reinterpret_cast<std::uint64_t>(stackTop) - args.stack;
            args.cgroup = static_cast<std::uint64_t>(group);
            const int saved = plan.enterGroup;
            plan.enterGroup = -1;
            const long rc = RawClone3(&args, LoadProgram, &plan);
            if (rc > 0) {
                pid = static_cast<pid_t>(rc);
            } else {
                plan.enterGroup = saved;
                if (rc == -ENOSYS || rc == -EINVAL || rc == -E2BIG || rc == -EOPNOTSUPP)
                    g_intoGroupRefused = true;  // the child moves itself, below
                else
                    errno = static_cast<int>(-rc);
            }
        }
#endif
        if (pid < 0)
            pid = clone(LoadProgram, stackTop, CLONE_VM | CLONE_PIDFD | static_cast<int>(vfork) | SIGCHLD, &plan,
                        &pidfd);
    }
    if (pid < 0) {
        start.failure = WinErrorFromErrno(errno);
        start.report.Reset();
        start.stack.reset();
        return number;
    }
    reportWrite.Reset();
    if (!Started(pid, UniqueFd(pidfd), &start.info)) {  // the child is killed and reaped
        start.failure = GetLastError();
        start.WaitUntilLoaded();
        return number;
    }
    if (request.container != nullptr)
        request.container->Entered(pid, plan.enterGroup >= 0 || request.container->GroupDescriptor() >= 0);
    return number;
}

BOOL ProcessStarts::Finish(std::size_t number, PROCESS_INFORMATION* info)
{
    if (number >= m_starts.size() || m_starts[number]->finished || info == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    Pending& start = *m_starts[number];
    start.finished = true;
    if (start.failure != ERROR_SUCCESS)
        return Fail(start.failure);
    const int error = start.WaitUntilLoaded();
    start.request = StartRequest{};
    if (error != 0) {
        // It ends at once; its handle goes and the process is reaped.
        DWORD code = 0;
        WaitForSingleObject(start.info.hProcess, INFINITE);
        GetExitCodeProcess(start.info.hProcess, &code);
        CloseHandle(start.info.hProcess);
        start.info = {};
        return Fail(error == ETIMEDOUT ? WAIT_TIMEOUT : CodeForSpawnErrno(error));
    }
    *info = start.info;
    return 1;
}
