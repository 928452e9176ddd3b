#include "service_main.h"

#include <memory>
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
#include "settings.h"
#include "slot_starts.h"
#include "start_batch.h"
#include "stop_signal.h"
#include "supervisor.h"
#include "text_format.h"

namespace {
constexpr DWORD kAcceptedControls = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE | SERVICE_ACCEPT_SHUTDOWN;
// What the first stop-pending report promises, before the stop has looked at any slot.
constexpr DWORD kFirstStopHintMs = 5000;

// The service that ServiceMain and the handler serve. Windows hands neither of them a context, so the
// start path names the host once before the dispatcher runs (ServeHost) and takes it back afterwards.
struct ServedService {
    explicit ServedService(Host& h) : host(h), bounces(h) {}
    Host& host;
    // Guards the status record and orders its reports: the handler and the stopping thread both report,
    // and a later check point must never be overtaken by an earlier one.
    std::mutex statusLock;
    SERVICE_STATUS status{};
    SERVICE_STATUS_HANDLE statusHandle = nullptr;
    BounceQueue bounces;
};
std::unique_ptr<ServedService> g_service;

// With the status lock held.
void ReportStatusLocked()
{
    if (!SetServiceStatus(g_service->statusHandle, &g_service->status))
        LogCallFailure("SetServiceStatus", GetLastError());
}

void ReportState(DWORD state)
{
    std::lock_guard<std::mutex> hold(g_service->statusLock);
    if (g_service->status.dwCurrentState == SERVICE_STOP_PENDING && state != SERVICE_STOPPED)
        return;  // a stop is final
    g_service->status.dwCurrentState = state;
    g_service->status.dwCheckPoint = 0;
    g_service->status.dwWaitHint = 0;
    ReportStatusLocked();
}

// A step of the stop: the next check point, and how long the caller may wait for the one after it.
void ReportStopProgress(std::int64_t waitHintMs)
{
    std::lock_guard<std::mutex> hold(g_service->statusLock);
    g_service->status.dwCurrentState = SERVICE_STOP_PENDING;
    g_service->status.dwControlsAccepted = 0;
    ++g_service->status.dwCheckPoint;
    g_service->status.dwWaitHint = static_cast<DWORD>(waitHintMs);
    ReportStatusLocked();
}

// False when a stop was already under way.
bool BeginStop()
{
    std::lock_guard<std::mutex> hold(g_service->statusLock);
    if (g_service->status.dwCurrentState == SERVICE_STOP_PENDING || g_service->status.dwCurrentState == SERVICE_STOPPED)
        return false;
    g_service->status.dwWin32ExitCode = 0;
    g_service->status.dwCurrentState = SERVICE_STOP_PENDING;
    g_service->status.dwControlsAccepted = 0;
    g_service->status.dwCheckPoint = 1;
    g_service->status.dwWaitHint = kFirstStopHintMs;
    ReportStatusLocked();
    return true;
}

std::int32_t ProcCount() { return g_service->host.table.Count(); }

// On the service's own thread, once a stop was requested: every slot from the top, each with its
// PauseEnd wait, reported step by step so that whoever waits for the stop sees it advance.
void StopEverything()
{
    Host& host = g_service->host;
    g_service->bounces.Finish();
    host.restarts.Wake();
    for (std::int32_t n = ProcCount() - 1; n >= 0; --n) {
        if (!SlotHasProcess(host, n))
            continue;
        ReportStopProgress(EndDurationBoundMs(host, n));
        EndProcess(host, n);
    }
    g_service->bounces.Join();
    TerminateOrphans();
    host.output.Stop();  // what the ended processes wrote last is in the files before the stop is reported
    ReportState(SERVICE_STOPPED);
}
}  // namespace

void ServeHost(Host* host) { g_service = host ? std::make_unique<ServedService>(*host) : nullptr; }

void ServiceMain(DWORD, char**)
{
    Host& host = g_service->host;
    // Without its settings the service would run with no process at all: say so, and why.
    OpenedFile ini;
    if (DWORD rc = ini.Open(host.paths.iniPath))
        Log(Format("The service starts no process: the INI file '%s' cannot be read, error code = %d, %s\n",
                   host.paths.iniPath.c_str(), static_cast<int>(rc), SystemMessageText(rc).c_str()));
    // The status board is set up before any control can start a process.
    std::vector<std::string> commandLines;
    for (std::int32_t n = 0; n < ProcCount(); ++n)
        commandLines.push_back(ProcessKey(host.paths.iniPath, n, "CommandLine", ""));
    host.status.Reset(commandLines);
    if (DWORD rc = g_service->bounces.Start())
        LogCallFailure("_beginthread", rc);
    if (DWORD rc = host.output.Start())
        LogCallFailure("_beginthread", rc);
    {
        // Held until the handle is stored: a control that comes at once waits for it.
        std::lock_guard<std::mutex> hold(g_service->statusLock);
        g_service->status = {SERVICE_WIN32, SERVICE_START_PENDING, kAcceptedControls, 0, 0, 0, 0};
        g_service->statusHandle = RegisterServiceCtrlHandlerA(host.settings.serviceName.c_str(), &ServiceCtrlHandler);
    }
    if (g_service->statusHandle == nullptr) {
        LogCallFailure("RegisterServiceCtrlHandler", GetLastError());
        g_service->bounces.Finish();
        g_service->bounces.Join();
        host.output.Stop();
        return;
    }
    {
        std::lock_guard<std::mutex> hold(g_service->statusLock);
        // A stop may have come the moment the handler was registered.
        if (g_service->status.dwCurrentState == SERVICE_START_PENDING) {
            g_service->status.dwCurrentState = SERVICE_RUNNING;
            ReportStatusLocked();
        }
    }
    // A bounce that came before this loop reached a slot has started it already; starting it again
    // would leave that process running unsupervised.
    {
        StartBatch batch(host);
        StartSlotsInOrder(host, ProcCount(),
                          [&host](std::int32_t first, std::int32_t last) { LaunchSlots(host, first, last, true); });
    }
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
            g_service->bounces.Add(static_cast<std::int32_t>(control) - 128);
        else
            Log(Format("Unrecognized opcode %d\n", static_cast<int>(control)));
        break;
    }
    std::lock_guard<std::mutex> hold(g_service->statusLock);
    ReportStatusLocked();
}
