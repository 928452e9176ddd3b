#include "supervisor.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "engine_path.h"
#include "errors.h"
#include "host.h"
#include "ini_values.h"
#include "log_writer.h"
#include "network_logging_flag.h"
#include "process.h"
#include "stop_signal.h"
#include "text_format.h"

namespace {
bool BeginsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string Key(std::int32_t n, const char* key, const char* def)
{
    Host& host = TheHost();
    return ReadIniString(host.paths.iniPath, ProcessSection(n).c_str(), key, def);
}

// With the slot's lock held.
bool LaunchLocked(std::int32_t n)
{
    if (StopRequested())
        return false;
    std::string commandLine = Key(n, "CommandLine", "");
    if (BeginsWith(commandLine, "REGISTRYLOG"))
        SetNetworkLoggingFlag();
    if (BeginsWith(commandLine, "REGISTRY"))
        commandLine = GetEnginePath(EnginePathMode::CommandLine);

    STARTUPINFOA startup{};
    startup.cb = 68;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = IniYes(Key(n, "UserInterface", "N")) ? SW_SHOW : SW_HIDE;

    std::string workingDir = Key(n, "WorkingDir", "");
    if (BeginsWith(workingDir, "REGISTRY"))
        workingDir = GetEnginePath(EnginePathMode::Folder);

    PROCESS_INFORMATION started{};
    if (!CreateProcessA(nullptr, commandLine.c_str(), nullptr, nullptr, 1, NORMAL_PRIORITY_CLASS, nullptr,
                        workingDir.empty() ? nullptr : workingDir.c_str(), &startup, &started)) {
        DWORD code = GetLastError();
        Log(Format("Failed to start program '%s', error code = %d, %s, working dir: '%s'\n", commandLine.c_str(),
                   static_cast<int>(code), SystemMessageText(code).c_str(), workingDir.c_str()));
        return false;
    }
    PROCESS_INFORMATION& slot = TheHost().table.Slot(n);
    CloseHandle(slot.hProcess);
    slot = started;
    return true;
}

void WaitPauseStart(std::int32_t n)
{
    // A stop cuts the wait short: nothing is started after it anyway.
    WaitForStop(IniNumber(Key(n, "PauseStart", "100")));
}
}  // namespace

std::int64_t EndWaitMilliseconds(const std::string& pauseEnd)
{
    std::int32_t ms = IniNumber(pauseEnd);
    return ms <= 0 ? 50 : ms;
}

namespace {
bool Launch(std::int32_t n, bool onlyIntoEmptySlot)
{
    ProcessTable& table = TheHost().table;
    if (!table.Has(n))
        return false;
    {
        std::lock_guard<std::mutex> hold(table.SlotLock(n));
        if (onlyIntoEmptySlot && table.Slot(n).hProcess != nullptr)
            return false;
        if (!LaunchLocked(n))
            return false;
    }
    WaitPauseStart(n);
    return true;
}
}  // namespace

bool LaunchProcess(std::int32_t n) { return Launch(n, false); }

bool LaunchProcessIntoEmptySlot(std::int32_t n) { return Launch(n, true); }

void EndProcess(std::int32_t n)
{
    std::int64_t wait = EndWaitMilliseconds(Key(n, "PauseEnd", "100"));
    ProcessTable& table = TheHost().table;
    if (!table.Has(n))
        return;
    std::lock_guard<std::mutex> hold(table.SlotLock(n));
    PROCESS_INFORMATION& slot = table.Slot(n);
    if (slot.hProcess == nullptr)
        return;
    PostThreadMessageA(slot.dwThreadId, WM_QUIT, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    TerminateProcess(slot.hProcess, 0);
}

void CheckProcessesOnce()
{
    ProcessTable& table = TheHost().table;
    for (std::int32_t n = 0; n < table.Count() && !StopRequested(); ++n) {
        if (!IniYes(Key(n, "Restart", "No")))
            continue;
        bool restarted = false;
        {
            std::lock_guard<std::mutex> hold(table.SlotLock(n));
            DWORD exitCode = 0;
            if (!GetExitCodeProcess(table.Slot(n).hProcess, &exitCode)) {
                LogCallFailure("GetExitCodeProcess", GetLastError());
                continue;
            }
            if (exitCode == STILL_ACTIVE)
                continue;
            restarted = LaunchLocked(n);
        }
        if (restarted) {
            WaitPauseStart(n);
            Log(Format("Restarted process %d\n", n));
        }
    }
}

void ProcessCheckThread(void*)
{
    Host& host = TheHost();
    std::int64_t minutes = IniNumber(ReadIniString(host.paths.iniPath, "Settings", "CheckProcess", "60"));
    if (minutes <= 0)
        return;
    while (host.table.Count() > 0) {
        if (WaitForStop(minutes * 60000))
            return;
        CheckProcessesOnce();
    }
}

void StopProcessCheckThread() { RequestStop(); }
