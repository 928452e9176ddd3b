#include "slot_launch.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/engine_path.h"
#include "settings/host_paths.h"
#include "output/output_capture.h"
#include "settings/ini_values.h"
#include "log/log.h"
#include "settings/network_logging_flag.h"
#include "output/slot_output_settings.h"
#include "settings/settings.h"
#include "settings/slot_environment.h"
#include "slot_job.h"
#include "supervision/stop_signal.h"
#include "slot_context.h"
#include "log/text_format.h"
#include "winapi/errors/errors.h"
#include "winapi/jobs/job_object.h"
#include "winapi/process/process.h"
#include "winapi/process/process_starts.h"

namespace {
bool BeginsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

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

void Failed(SlotContext& sup, std::int32_t n, const std::string& commandLine)
{
    Slot& slot = sup.slot(n);
    slot.phase = NextPhase(slot.phase, SlotEvent::StartFailed);
    sup.board().StartFailed(n, commandLine);
}

// Everything before the process is created. False when it is not to be (a stop has begun, or the
// slot's old process has not ended: logged).
bool PrepareLaunch(SlotContext& sup, const IniSnapshot& ini, std::int32_t n, SlotLaunch& launch)
{
    // A file being written is never started from (the snapshot's reading said so once).
    if (StopRequested() || sup.Stopping() || !ini.Usable())
        return false;
    launch.n = n;
    std::string& commandLine = launch.commandLine;
    commandLine = ProcessKey(ini, n, "CommandLine", "");
    if (commandLine.empty()) {
        Log(Format("Process %d has no CommandLine in '%s': it is not started\n", n, ini.Path().c_str()));
        Failed(sup, n, commandLine);
        return false;
    }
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
            Failed(sup, n, commandLine);
            return false;
        }
        launch.environment = EnvironmentBlockWith(changes);
    }

    // One copy per slot: a start never replaces a process that has not ended (judged by its handle,
    // not by its exit code, which may be anything).
    Slot& slot = sup.slot(n);
    if (slot.process != nullptr && WaitForSingleObject(slot.process, 0) != WAIT_OBJECT_0) {
        Log(Format("Process %d is still running; it is not started a second time\n", n));
        return false;
    }
    launch.line.assign(commandLine.c_str(), commandLine.c_str() + commandLine.size() + 1);
    launch.output.emplace(sup.output().Prepare(n, ReadOutputSettings(sup.paths(), ini, n, launch.workingDir)));
    launch.output->SetUp(startup);
    launch.job = PrepareSlotJob(ini, n, slot.job);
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

// Once CreateProcess has answered: the failure logged, or the process put into its slot.
bool RecordLaunch(SlotContext& sup, const IniSnapshot& ini, SlotLaunch& launch, BOOL created, PROCESS_INFORMATION started)
{
    const std::int32_t n = launch.n;
    if (!created) {
        DWORD code = GetLastError();
        launch.output.reset();
        Log(Format("Failed to start program '%s', error code = %d, %s, working dir: '%s'\n", launch.commandLine.c_str(),
                   static_cast<int>(code), SystemMessageText(code).c_str(), launch.workingDir.c_str()));
        Failed(sup, n, launch.commandLine);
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
    Slot& slot = sup.slot(n);
    if (slot.process != nullptr)
        CloseHandle(slot.process);
    slot.process = started.hProcess;
    slot.pid = started.dwProcessId;
    slot.threadId = started.dwThreadId;
    slot.startedAtMs = sup.clock().NowMs();
    ++slot.starts;
    slot.phase = NextPhase(slot.phase, SlotEvent::Started);
    slot.health.Started();
    sup.WatchHealth(n, ini);
    sup.board().Started(n, started.dwProcessId, launch.commandLine);
    return true;
}
}  // namespace

bool LaunchSlot(SlotContext& sup, const IniSnapshot& ini, std::int32_t n)
{
    SlotLaunch launch;
    if (!sup.Has(n) || !PrepareLaunch(sup, ini, n, launch))
        return false;
    PROCESS_INFORMATION started{};
    const BOOL created = CreateProcessA(nullptr, launch.line.data(), nullptr, nullptr, 1, launch.flags,
                                        EnvironmentOf(launch), WorkingDirOf(launch), &launch.startupEx.StartupInfo, &started);
    return RecordLaunch(sup, ini, launch, created, started);
}

namespace {
// How many programs of a run load at once at most: enough to keep every processor busy; each holds a
// child's stack until its start is recorded.
constexpr std::size_t kMostLoadingTogether = 32;
}  // namespace

bool LaunchRun(SlotContext& sup, const IniSnapshot& ini, std::int32_t first, std::int32_t last, bool onlyIntoEmpty)
{
    const auto wanted = [&](std::int32_t n) { return sup.Has(n) && !(onlyIntoEmpty && sup.slot(n).process != nullptr); };
    if (first == last)
        return wanted(first) && LaunchSlot(sup, ini, first);
    std::deque<std::unique_ptr<SlotLaunch>> begun;  // oldest first, with its start's number
    std::deque<std::size_t> numbers;
    bool lastStarted = false;
    ProcessStarts starts;
    const auto finishOldest = [&] {
        SlotLaunch& launch = *begun.front();
        PROCESS_INFORMATION started{};
        const BOOL created = starts.Finish(numbers.front(), &started);
        const bool recorded = RecordLaunch(sup, ini, launch, created, started);
        if (launch.n == last)
            lastStarted = recorded;
        begun.pop_front();
        numbers.pop_front();
    };
    for (std::int32_t n = first; n <= last && !StopRequested(); ++n) {
        auto launch = std::make_unique<SlotLaunch>();
        if (!wanted(n) || !PrepareLaunch(sup, ini, n, *launch))
            continue;
        numbers.push_back(starts.Start(nullptr, launch->line.data(), 1, launch->flags, EnvironmentOf(*launch),
                                       WorkingDirOf(*launch), &launch->startupEx.StartupInfo));
        launch->output->Created();
        begun.push_back(std::move(launch));
        if (begun.size() >= kMostLoadingTogether)
            finishOldest();
    }
    while (!begun.empty())
        finishOldest();
    return lastStarted;
}
