#include "service_run/service_main.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service_run/hold_requests.h"
#include "service_run/host.h"
#include "log/log.h"
#include "settings/ini_check.h"
#include "settings/ini_snapshot.h"
#include "winapi/errors/errors.h"
#include "winapi/files/opened_file.h"
#include "winapi/process/process.h"
#include "winapi/services/service_dispatcher.h"
#include "settings/settings.h"
#include "supervision/stop_signal.h"
#include "log/text_format.h"

namespace {
// The parameter change is -e N's: a hold request was written (hold_requests.h).
constexpr DWORD kAcceptedControls =
    SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE | SERVICE_ACCEPT_SHUTDOWN | SERVICE_ACCEPT_PARAMCHANGE;
// What the first stop-pending report promises, before the stop has looked at any slot.
constexpr DWORD kFirstStopHintMs = 5000;

// The service that ServiceMain and the handler serve. Windows hands neither of them a context, so the
// start path names the host once before the dispatcher runs (ServeHost) and takes it back afterwards.
struct ServedService {
    explicit ServedService(Host& h) : host(h), holds(h.settings.serviceName) {}
    Host& host;
    HoldRequests holds;  // the handler's
    // Guards the status record and orders its reports: the handler and the stopping thread both report,
    // and a later check point must never be overtaken by an earlier one.
    std::mutex statusLock;
    SERVICE_STATUS status{};
    SERVICE_STATUS_HANDLE statusHandle = nullptr;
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

// On the service's own thread, once a stop was requested: every slot from the top, each with its
// PauseEnd grace, reported step by step so that whoever waits for the stop sees it advance.
void StopEverything()
{
    Host& host = g_service->host;
    // A check point a second at most, or sooner when the next end may take longer than the last hint
    // leaves: whoever waits sees the stop advance within every hint, and a thousand quick ends do not
    // cost a thousand status reports.
    using Clock = std::chrono::steady_clock;
    Clock::time_point reported{};
    Clock::time_point hintEnds{};
    host.supervision.Stop([&](std::int64_t boundMs) {
        const Clock::time_point now = Clock::now();
        if (now - reported < std::chrono::seconds(1) && now + std::chrono::milliseconds(boundMs) <= hintEnds)
            return;
        ReportStopProgress(boundMs);
        reported = now;
        hintEnds = now + std::chrono::milliseconds(boundMs);
    });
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
    else
        TellUnreadNames(IniSnapshot::Take(host.paths.iniPath), host.settings.procCount, false);
    g_service->holds.TakeAllAsSeen();  // before the handler can run: a new start holds nothing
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
        host.supervision.Stop();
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
    // A bounce that came before the start-up reached a slot has started it already; starting it again
    // would leave that process running unsupervised. The start-up is carried out in its turn; a stop
    // ends it at its next step.
    host.supervision.StartAll(true, false);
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
    case SERVICE_CONTROL_PARAMCHANGE:
        for (const HoldRequest& request : g_service->holds.TakeNew())
            g_service->host.supervision.Hold(request.slot, request.who);
        break;
    default:
        if (control >= 128 && control <= 255)
            g_service->host.supervision.Bounce(static_cast<std::int32_t>(control) - 128);
        else
            Log(Format("Unrecognized opcode %d\n", static_cast<int>(control)));
        break;
    }
    std::lock_guard<std::mutex> hold(g_service->statusLock);
    ReportStatusLocked();
}
