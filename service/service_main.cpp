#include "service_main.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "host.h"
#include "log.h"
#include "platform/process.h"
#include "platform/service_dispatcher.h"
#include "prompt_restart.h"
#include "stop_signal.h"
#include "supervisor.h"
#include "text_format.h"

namespace {
constexpr DWORD kAcceptedControls = SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE | SERVICE_ACCEPT_SHUTDOWN;
constexpr DWORD kBounceAll = 127;

std::mutex g_statusLock;
SERVICE_STATUS g_status{};
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;

void ReportStatus()
{
    SERVICE_STATUS copy;
    SERVICE_STATUS_HANDLE handle;
    {
        std::lock_guard<std::mutex> hold(g_statusLock);
        copy = g_status;
        handle = g_statusHandle;
    }
    if (!SetServiceStatus(handle, &copy))
        LogCallFailure("SetServiceStatus", GetLastError());
}

void SetState(DWORD state)
{
    std::lock_guard<std::mutex> hold(g_statusLock);
    g_status.dwCurrentState = state;
    g_status.dwCheckPoint = 0;
    g_status.dwWaitHint = 0;
}

std::int32_t ProcCount() { return TheHost().table.Count(); }

void EndAllFromTheTop()
{
    for (std::int32_t n = ProcCount() - 1; n >= 0; --n)
        EndProcess(n);
}
}  // namespace

void ServiceMain(DWORD, char**)
{
    // The status board is set up before any control can start a process.
    std::vector<std::string> commandLines;
    for (std::int32_t n = 0; n < ProcCount(); ++n)
        commandLines.push_back(ProcessKey(n, "CommandLine", ""));
    TheHost().status.Reset(commandLines);
    {
        // Held until the handle is stored: a control that comes at once waits for it.
        std::lock_guard<std::mutex> hold(g_statusLock);
        g_status = {SERVICE_WIN32, SERVICE_START_PENDING, kAcceptedControls, 0, 0, 0, 0};
        g_statusHandle = RegisterServiceCtrlHandlerA(TheHost().settings.serviceName.c_str(), &ServiceCtrlHandler);
    }
    if (g_statusHandle == nullptr) {
        LogCallFailure("RegisterServiceCtrlHandler", GetLastError());
        return;
    }
    SetState(SERVICE_RUNNING);
    ReportStatus();
    // A bounce that came before this loop reached a slot has started it already; starting it again
    // would leave that process running unsupervised.
    for (std::int32_t n = 0; n < ProcCount(); ++n)
        LaunchProcessIntoEmptySlot(n);
}

void ServiceCtrlHandler(DWORD control)
{
    switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        {
            std::lock_guard<std::mutex> hold(g_statusLock);
            g_status.dwWin32ExitCode = 0;
        }
        SetState(SERVICE_STOPPED);
        // From here on nothing is started again: neither the remaining starts, nor supervision, nor a bounce.
        RequestStop();
        WakePromptRestarts();
        EndAllFromTheTop();
        TerminateOrphans();
        break;
    case SERVICE_CONTROL_PAUSE:
        SetState(SERVICE_PAUSED);
        break;
    case SERVICE_CONTROL_CONTINUE:
        SetState(SERVICE_RUNNING);
        break;
    case SERVICE_CONTROL_INTERROGATE:
        break;
    default:
        if (control >= 128 && control <= 255) {
            std::int32_t n = static_cast<std::int32_t>(control) - 128;
            if (n < ProcCount())
                BounceProcessSlot(n);
            else if (n == kBounceAll)
                BounceAllProcesses();
        } else {
            Log(Format("Unrecognized opcode %d\n", static_cast<int>(control)));
        }
        break;
    }
    ReportStatus();
}
