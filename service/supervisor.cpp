#include "supervisor.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "engine_path.h"
#include "winapi/errors/errors.h"
#include "host.h"
#include "ini_values.h"
#include "log.h"
#include "network_logging_flag.h"
#include "output/slot_output_settings.h"
#include "winapi/process/process.h"
#include "winapi/jobs/job_object.h"
#include "winapi/process/process_starts.h"
#include "settings.h"
#include "slot_environment.h"
#include "slot_job.h"
#include "slot_starts.h"
#include "start_batch.h"
#include "stop_signal.h"
#include "text_format.h"

namespace {
// A start after an end waits this long at most for the ended process to be gone.
constexpr DWORD kPreviousEndWaitMs = 10000;
// How long an end waits for a terminated process to be gone before it reads its exit code.
constexpr DWORD kTerminationWaitMs = 5000;

bool BeginsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

namespace {
// A start of one slot, from what is read before its process exists to what is recorded once it does.
struct SlotLaunch {
    std::int32_t n = 0;
    std::string commandLine;
    std::string workingDir;
    std::vector<char> line;  // Windows may write into the command line it is given
    std::vector<char> desktop;
    std::vector<char> environment;  // empty: the service's own
    STARTUPINFOEXA startupEx{};  // its StartupInfo is the start's STARTUPINFOA
    DWORD flags = NORMAL_PRIORITY_CLASS;
    HANDLE job = nullptr;
    std::vector<unsigned char> attributes;  // the attribute list naming the job
    std::optional<PreparedOutput> output;
};

// With slot n's lock held: everything before the process is created. False when it is not to be (a stop
// has begun, or the slot's old process has not ended: logged).
#if defined(_WIN32)
// The process is created suspended and put into its job before its first instruction (RecordLaunch):
// nothing it starts is ever outside.
void StartInJob(SlotLaunch& launch)
{
    if (launch.job != nullptr)
        launch.flags |= CREATE_SUSPENDED;
}
#else
// The process is in its job before its program runs: nothing it starts is ever outside.
void StartInJob(SlotLaunch& launch)
{
    if (launch.job == nullptr)
        return;
    std::size_t size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    launch.attributes.assign(size, 0);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(launch.attributes.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size) ||
        !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, &launch.job, sizeof launch.job, nullptr,
                                   nullptr)) {
        LogCallFailure("UpdateProcThreadAttribute", GetLastError());
        return;
    }
    launch.startupEx.lpAttributeList = list;
    launch.flags |= EXTENDED_STARTUPINFO_PRESENT;
}
#endif

bool PrepareLaunch(Host& host, std::int32_t n, SlotLaunch& launch)
{
    const std::string& ini = host.paths.iniPath;
    if (StopRequested())
        return false;
    launch.n = n;
    std::string& commandLine = launch.commandLine;
    commandLine = ProcessKey(ini, n, "CommandLine", "");
    if (BeginsWith(commandLine, "REGISTRYLOG"))
        SetNetworkLoggingFlag();
    if (BeginsWith(commandLine, "REGISTRY"))
        commandLine = GetEnginePath(EnginePathMode::CommandLine);

    STARTUPINFOA& startup = launch.startupEx.StartupInfo;
#if defined(_WIN32)
    startup.cb = sizeof startup;  // 68 is the 32-bit structure's size; a 64-bit program passes its own
#else
    startup.cb = 68;  // the structure's size on 32-bit Windows, the size the layer's callers pass
#endif
    startup.dwFlags = STARTF_USESHOWWINDOW;
    const bool visible = IniYes(ProcessKey(ini, n, "UserInterface", "N"));
    startup.wShowWindow = visible ? SW_SHOW : SW_HIDE;
    // A hidden process goes to the service's own desktop; a visible one inherits the service's. When the
    // name cannot be read, the hidden process inherits it too.
    if (!visible) {
        std::string name = CurrentDesktopName();
        if (!name.empty()) {
            launch.desktop.assign(name.begin(), name.end());
            launch.desktop.push_back('\0');
            startup.lpDesktop = launch.desktop.data();
        }
    }

    launch.workingDir = ProcessKey(ini, n, "WorkingDir", "");
    if (BeginsWith(launch.workingDir, "REGISTRY"))
        launch.workingDir = GetEnginePath(EnginePathMode::Folder);

    const std::string environment = ProcessKey(ini, n, "Environment", "");
    if (!environment.empty()) {
        std::vector<EnvironmentChange> changes;
        std::string error;
        if (!ParseEnvironmentKey(environment, changes, error)) {
            Log(Format("The Environment of process %d is not understood (%s); the process is not started\n", n,
                       error.c_str()));
            host.status.StartFailed(n, commandLine);
            return false;
        }
        launch.environment = EnvironmentBlockWith(changes);
    }

    // One copy per slot: a start never replaces a process that has not ended (judged by its handle,
    // not by its exit code, which may be anything).
    PROCESS_INFORMATION& previous = host.table.Slot(n);
    if (previous.hProcess != nullptr && WaitForSingleObject(previous.hProcess, kPreviousEndWaitMs) != WAIT_OBJECT_0) {
        Log(Format("Process %d is still running; it is not started a second time\n", n));
        return false;
    }
    launch.line.assign(commandLine.c_str(), commandLine.c_str() + commandLine.size() + 1);
    launch.output.emplace(host.output.Prepare(n, ReadOutputSettings(host, n, launch.workingDir)));
    launch.output->SetUp(startup);
    launch.job = PrepareSlotJob(host, n);
    StartInJob(launch);
    return true;
}

const char* WorkingDirOf(const SlotLaunch& launch)
{
    return launch.workingDir.empty() ? nullptr : launch.workingDir.c_str();
}

void* EnvironmentOf(SlotLaunch& launch)
{
    return launch.environment.empty() ? nullptr : launch.environment.data();
}

// With the slot's lock held, once CreateProcess has answered: the failure logged, or the process put
// into its slot.
bool RecordLaunch(Host& host, SlotLaunch& launch, BOOL created, PROCESS_INFORMATION started)
{
    const std::int32_t n = launch.n;
    if (!created) {
        DWORD code = GetLastError();
        launch.output.reset();
        Log(Format("Failed to start program '%s', error code = %d, %s, working dir: '%s'\n", launch.commandLine.c_str(),
                   static_cast<int>(code), SystemMessageText(code).c_str(), launch.workingDir.c_str()));
        host.status.StartFailed(n, launch.commandLine);
        return false;
    }
    launch.output->Started();
    launch.output.reset();
#if defined(_WIN32)
    if (launch.job != nullptr) {
        if (!AssignProcessToJobObject(launch.job, started.hProcess))
            LogCallFailure("AssignProcessToJobObject", GetLastError());
        if (ResumeThread(started.hThread) == static_cast<DWORD>(-1))
            LogCallFailure("ResumeThread", GetLastError());
    }
#endif
    if (started.hThread != nullptr)
        CloseHandle(started.hThread);  // the thread id is all the quit request needs
    started.hThread = nullptr;
    PROCESS_INFORMATION& slot = host.table.Slot(n);
    HANDLE ended = slot.hProcess;
    slot = started;
    // The start is on the board before the watcher can note the process's end over it; and the watcher
    // learns of the new process before the old handle goes, so it never waits on a closed one.
    host.status.Started(n, started.dwProcessId, launch.commandLine);
    host.restarts.Watch(n, started.hProcess, started.dwProcessId);
    CloseHandle(ended);
    return true;
}
}  // namespace

bool LaunchLocked(Host& host, std::int32_t n)
{
    SlotLaunch launch;
    if (!PrepareLaunch(host, n, launch))
        return false;
    PROCESS_INFORMATION started{};
    const BOOL created = CreateProcessA(nullptr, launch.line.data(), nullptr, nullptr, 1, launch.flags,
                                        EnvironmentOf(launch), WorkingDirOf(launch), &launch.startupEx.StartupInfo, &started);
    return RecordLaunch(host, launch, created, started);
}

namespace {

void WaitPauseStart(Host& host, std::int32_t n)
{
    const std::int32_t pause = PauseStartMs(host, n);
    if (pause <= 0)
        return;
    // A stop cuts the wait short: nothing is started after it anyway.
    StartBatch::Outside([pause] { return WaitForStop(pause); });
}
}  // namespace

std::int64_t EndWaitMilliseconds(const std::string& pauseEnd)
{
    std::int32_t ms = IniNumber(pauseEnd);
    return ms <= 0 ? 50 : ms;
}

namespace {
// The slot lock is taken here; the caller holds the bounce lock as its part requires.
bool LaunchSlot(Host& host, std::int32_t n, bool onlyIntoEmptySlot)
{
    ProcessTable& table = host.table;
    if (!table.Has(n))
        return false;
    {
        std::lock_guard<std::mutex> hold(table.SlotLock(n));
        if (onlyIntoEmptySlot && table.Slot(n).hProcess != nullptr)
            return false;
        if (!LaunchLocked(host, n))
            return false;
    }
    WaitPauseStart(host, n);
    return true;
}

// With the slot's lock held.
void EndLocked(Host& host, std::int32_t n, std::int64_t wait)
{
    PROCESS_INFORMATION& slot = host.table.Slot(n);
    if (slot.hProcess == nullptr)
        return;
    if (host.restarts.Forget(n))  // an end on purpose: no prompt restart follows it
        host.status.RestartPending(n, -1);
    PostThreadMessageA(slot.dwThreadId, WM_QUIT, 0, 0);
    // The process's grace to quit on its own, PauseEnd at most: it ends as soon as the process has
    // ended, so a slot whose program quits at once costs no wait. A stop does not cut it short: a stop
    // is the end that most needs it (the engine writes out what it holds), and the stop's own bound
    // counts it in.
    WaitForSingleObject(slot.hProcess, static_cast<DWORD>(std::min<std::int64_t>(wait, 0x7FFFFFFF)));
    TerminateProcess(slot.hProcess, 0);
    // Whatever it started goes too, however it left the process's group or session.
    EndSlotJob(host, n);
    // The termination is carried out after the call returns: until the process is gone its exit code
    // reads as still active.
    if (WaitForSingleObject(slot.hProcess, kTerminationWaitMs) != WAIT_OBJECT_0)
        return;
    DWORD exitCode = 0;
    if (GetExitCodeProcess(slot.hProcess, &exitCode))
        host.status.Ended(n, slot.dwProcessId, exitCode);
}

}  // namespace

namespace {
// How many programs of a run load at once at most: enough to keep every processor busy; each holds its
// slot's lock (and a child's stack) until its start is recorded.
constexpr std::size_t kMostLoadingTogether = 32;

// Slots [first, last] as LaunchSlot starts each, with the bounce lock held as the caller requires: each
// process is created once those below it are, and their programs load together, a start being mostly
// the wait for its program. A slot's lock is held until its start is recorded. Only last may pause;
// its PauseStart is waited.
void LaunchRun(Host& host, std::int32_t first, std::int32_t last, bool onlyIntoEmptySlot)
{
    if (first == last) {
        LaunchSlot(host, first, onlyIntoEmptySlot);
        return;
    }
    ProcessTable& table = host.table;
    struct Begun {
        SlotLaunch launch;
        std::unique_lock<std::mutex> slotLock;
        std::size_t start = 0;
    };
    std::deque<std::unique_ptr<Begun>> begun;  // oldest first
    bool lastStarted = false;
    ProcessStarts starts;
    const auto finishOldest = [&] {
        Begun& slot = *begun.front();
        PROCESS_INFORMATION started{};
        const BOOL created = starts.Finish(slot.start, &started);
        const bool recorded = RecordLaunch(host, slot.launch, created, started);
        if (slot.launch.n == last)
            lastStarted = recorded;
        begun.pop_front();
    };
    for (std::int32_t n = first; n <= last && !StopRequested(); ++n) {
        if (!table.Has(n))
            continue;
        auto slot = std::make_unique<Begun>();
        slot->slotLock = std::unique_lock<std::mutex>(table.SlotLock(n));
        if ((onlyIntoEmptySlot && table.Slot(n).hProcess != nullptr) || !PrepareLaunch(host, n, slot->launch))
            continue;
        SlotLaunch& launch = slot->launch;
        slot->start = starts.Start(nullptr, launch.line.data(), 1, launch.flags, EnvironmentOf(launch),
                                   WorkingDirOf(launch), &launch.startupEx.StartupInfo);
        launch.output->Created();
        begun.push_back(std::move(slot));
        if (begun.size() >= kMostLoadingTogether)
            finishOldest();
    }
    while (!begun.empty())
        finishOldest();
    if (lastStarted)
        WaitPauseStart(host, last);
}
}  // namespace

void LaunchSlots(Host& host, std::int32_t first, std::int32_t last, bool onlyIntoEmptySlot)
{
    std::shared_lock<std::shared_mutex> noBounceOfAll(host.table.BounceLock());
    LaunchRun(host, first, last, onlyIntoEmptySlot);
}

bool LaunchProcess(Host& host, std::int32_t n)
{
    std::shared_lock<std::shared_mutex> noBounceOfAll(host.table.BounceLock());
    return LaunchSlot(host, n, false);
}

bool LaunchProcessIntoEmptySlot(Host& host, std::int32_t n)
{
    std::shared_lock<std::shared_mutex> noBounceOfAll(host.table.BounceLock());
    return LaunchSlot(host, n, true);
}

void EndProcess(Host& host, std::int32_t n)
{
    std::int64_t wait = EndWaitMilliseconds(ProcessKey(host.paths.iniPath, n, "PauseEnd", "100"));
    ProcessTable& table = host.table;
    if (!table.Has(n))
        return;
    std::lock_guard<std::mutex> hold(table.SlotLock(n));
    EndLocked(host, n, wait);
}

bool SlotHasProcess(Host& host, std::int32_t n)
{
    ProcessTable& table = host.table;
    if (!table.Has(n))
        return false;
    std::lock_guard<std::mutex> hold(table.SlotLock(n));
    return table.Slot(n).hProcess != nullptr;
}

std::int64_t EndDurationBoundMs(const Host& host, std::int32_t n)
{
    constexpr std::int64_t kBusyMachineMarginMs = 5000;
    return EndWaitMilliseconds(ProcessKey(host.paths.iniPath, n, "PauseEnd", "100")) + kTerminationWaitMs + kBusyMachineMarginMs;
}

void BounceProcessSlot(Host& host, std::int32_t n)
{
    ProcessTable& table = host.table;
    if (!table.Has(n))
        return;
    std::shared_lock<std::shared_mutex> noBounceOfAll(table.BounceLock());
    std::int64_t wait = EndWaitMilliseconds(ProcessKey(host.paths.iniPath, n, "PauseEnd", "100"));
    bool started;
    {
        // The end and the start are one step: supervision cannot start the slot in between.
        std::lock_guard<std::mutex> hold(table.SlotLock(n));
        EndLocked(host, n, wait);
        started = LaunchLocked(host, n);
    }
    if (started)
        WaitPauseStart(host, n);
}

void BounceAllProcesses(Host& host)
{
    ProcessTable& table = host.table;
    std::unique_lock<std::shared_mutex> alone(table.BounceLock());
    for (std::int32_t n = table.Count() - 1; n >= 0; --n)
        EndProcess(host, n);
    StartBatch batch(host);
    StartSlotsInOrder(host, table.Count(),
                      [&host](std::int32_t first, std::int32_t last) { LaunchRun(host, first, last, false); });
}

void CheckProcessesOnce(Host& host)
{
    ProcessTable& table = host.table;
    std::shared_lock<std::shared_mutex> noBounceOfAll(table.BounceLock());
    StartBatch batch(host);
    for (std::int32_t n = 0; n < table.Count() && !StopRequested(); ++n) {
        if (!IniYes(ProcessKey(host.paths.iniPath, n, "Restart", "No")) || host.restarts.Pending(n))
            continue;  // a slot with a prompt restart pending is left to it
        bool restarted = false;
        {
            std::lock_guard<std::mutex> hold(table.SlotLock(n));
            // The call is made for its failure alone (an empty slot's handle fails with 6, which is
            // logged): whether the process has ended is asked of the process itself below, since an
            // exit code of 259 (STILL_ACTIVE) may also be one it ended with.
            DWORD exitCode = 0;
            if (!GetExitCodeProcess(table.Slot(n).hProcess, &exitCode)) {
                LogCallFailure("GetExitCodeProcess", GetLastError());
                continue;
            }
            if (WaitForSingleObject(table.Slot(n).hProcess, 0) != WAIT_OBJECT_0)
                continue;  // still running, whatever exit code it may end with
            restarted = LaunchLocked(host, n);
        }
        if (restarted) {
            WaitPauseStart(host, n);
            Log(Format("Restarted process %d\n", n));
        }
    }
}

void ProcessCheckThread(void* raw)
{
    Host& host = *static_cast<Host*>(raw);
    std::int64_t minutes = IniNumber(ReadIniString(host.paths.iniPath, "Settings", "CheckProcess", "60"));
    if (minutes <= 0)
        return;
    while (host.table.Count() > 0) {
        if (WaitForStop(minutes * 60000))
            return;
        CheckProcessesOnce(host);
    }
}
