#include "service_main.h"

#include <mutex>
#include <string>
#include <vector>

#include "bounce_queue.h"
#include "host.h"
#include "log.h"
#include "winapi/errors/errors.h"
#include "winapi/files/opened_file.h"
#include "winapi/process/process.h"
#include "winapi/services/service_dispatcher.h"
#include "prompt_restart.h"
#include "stop_signal.h"
#include "supervisor.h"
#include "text_format.h"

namespace {
constexpr DWORD kAcceptedControls = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE | SERVICE_ACCEPT_SHUTDOWN;
// What the first stop-pending report promises, before the stop has looked at any slot.
constexpr DWORD kFirstStopHintMs = 5000;

// Guards the status record and orders its reports: the handler and the stopping thread both report,
// and a later check point must never be overtaken by an earlier one.
std::mutex g_statusLock;
SERVICE_STATUS g_status{};
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;
BounceQueue g_bounces;

// With g_statusLock held.
void ReportStatusLocked()
{
    if (!SetServiceStatus(g_statusHandle, &g_status))
        LogCallFailure("SetServiceStatus", GetLastError());
}

void ReportState(DWORD state)
{
    std::lock_guard<std::mutex> hold(g_statusLock);
    if (g_status.dwCurrentState == SERVICE_STOP_PENDING && state != SERVICE_STOPPED)
        return;  // a stop is final
    g_status.dwCurrentState = state;
    g_status.dwCheckPoint = 0;
    g_status.dwWaitHint = 0;
    ReportStatusLocked();
}

// A step of the stop: the next check point, and how long the caller may wait for the one after it.
void ReportStopProgress(std::int64_t waitHintMs)
{
    std::lock_guard<std::mutex> hold(g_statusLock);
    g_status.dwCurrentState = SERVICE_STOP_PENDING;
    g_status.dwControlsAccepted = 0;
    ++g_status.dwCheckPoint;
    g_status.dwWaitHint = static_cast<DWORD>(waitHintMs);
    ReportStatusLocked();
}

// False when a stop was already under way.
bool BeginStop()
{
    std::lock_guard<std::mutex> hold(g_statusLock);
    if (g_status.dwCurrentState == SERVICE_STOP_PENDING || g_status.dwCurrentState == SERVICE_STOPPED)
        return false;
    g_status.dwWin32ExitCode = 0;
    g_status.dwCurrentState = SERVICE_STOP_PENDING;
    g_status.dwControlsAccepted = 0;
    g_status.dwCheckPoint = 1;
    g_status.dwWaitHint = kFirstStopHintMs;
    ReportStatusLocked();
    return true;
}

std::int32_t ProcCount() { return TheHost().table.Count(); }

// On the service's own thread, once a stop was requested: every slot from the top, each with its
// PauseEnd wait, reported step by step so that whoever waits for the stop sees it advance.
void StopEverything()
{
    g_bounces.Finish();
    WakePromptRestarts();
    for (std::int32_t n = ProcCount() - 1; n >= 0; --n) {
        if (!SlotHasProcess(n))
            continue;
        ReportStopProgress(EndDurationBoundMs(n));
        EndProcess(n);
    }
    g_bounces.Join();
    TerminateOrphans();
    TheHost().output.Stop();  // what the ended processes wrote last is in the files before the stop is reported
    ReportState(SERVICE_STOPPED);
}
}  // namespace

void ServiceMain(DWORD, char**)
{
    // Without its settings the service would run with no process at all: say so, and why.
    OpenedFile ini;
    if (DWORD rc = ini.Open(TheHost().paths.iniPath))
        Log(Format("The service starts no process: the INI file '%s' cannot be read, error code = %d, %s\n",
                   TheHost().paths.iniPath.c_str(), static_cast<int>(rc), SystemMessageText(rc).c_str()));
    // The status board is set up before any control can start a process.
    std::vector<std::string> commandLines;
    for (std::int32_t n = 0; n < ProcCount(); ++n)
        commandLines.push_back(ProcessKey(n, "CommandLine", ""));
    TheHost().status.Reset(commandLines);
    if (DWORD rc = g_bounces.Start())
        LogCallFailure("_beginthread", rc);
    if (DWORD rc = TheHost().output.Start())
        LogCallFailure("_beginthread", rc);
    {
        // Held until the handle is stored: a control that comes at once waits for it.
        std::lock_guard<std::mutex> hold(g_statusLock);
        g_status = {SERVICE_WIN32, SERVICE_START_PENDING, kAcceptedControls, 0, 0, 0, 0};
        g_statusHandle = RegisterServiceCtrlHandlerA(TheHost().settings.serviceName.c_str(), &ServiceCtrlHandler);
    }
    if (g_statusHandle == nullptr) {
        LogCallFailure("RegisterServiceCtrlHandler", GetLastError());
        g_bounces.Finish();
        g_bounces.Join();
        TheHost().output.Stop();
        return;
    }
    {
        std::lock_guard<std::mutex> hold(g_statusLock);
        // A stop may have come the moment the handler was registered.
        if (g_status.dwCurrentState == SERVICE_START_PENDING) {
            g_status.dwCurrentState = SERVICE_RUNNING;
            ReportStatusLocked();
        }
    }
    // A bounce that came before this loop reached a slot has started it already; starting it again
    // would leave that process running unsupervised.
    for (std::int32_t n = 0; n < ProcCount() && !StopRequested(); ++n)
        LaunchProcessIntoEmptySlot(n);
    // Stopping takes as long as the slots' PauseEnd waits: on this thread, so that the handler answers
    // the stop control at once.
    WaitUntilStopRequested();
    StopEverything();
}

void ServiceCtrlHandler(DWORD control)
{
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        // From here on nothing is started again: neither the remaining starts, nor supervision, nor a bounce.
        if (BeginStop())
            RequestStop();
        return;
    case SERVICE_CONTROL_PAUSE:
        ReportState(SERVICE_PAUSED);
        return;
    case SERVICE_CONTROL_CONTINUE:
        ReportState(SERVICE_RUNNING);
        return;
    case SERVICE_CONTROL_INTERROGATE:
        break;
    default:
        if (control >= 128 && control <= 255)
            g_bounces.Add(static_cast<std::int32_t>(control) - 128);
        else
            Log(Format("Unrecognized opcode %d\n", static_cast<int>(control)));
        break;
    }
    std::lock_guard<std::mutex> hold(g_statusLock);
    ReportStatusLocked();
}
