#include "commands/hold_command.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "commands/status_lines.h"
#include "commands/with_service.h"
#include "log/log.h"
#include "log/text_format.h"
#include "service_run/exit_status.h"
#include "service_run/hold_requests.h"
#include "service_run/host.h"
#include "settings/ini_snapshot.h"
#include "supervision/slot_end.h"
#include "supervision/slot_status.h"
#include "winapi/errors/errors.h"
#include "winapi/process/user_name.h"

namespace {
constexpr Access kHoldAccess{SC_MANAGER_CONNECT, SERVICE_PAUSE_CONTINUE | SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG};
// The service carries the hold out in its turn, after the requests before it (a start-up's pauses):
// this long, besides the end's own bound, before the command gives up waiting to see it.
constexpr auto kLongestQueue = std::chrono::minutes(2);

// Who asks, for the service's log: the user, and under sudo whom the command came from.
std::string Asker()
{
    std::string who = OwnUserName();
    if (who.empty())
        who = "an unnamed user";
    const char* sudo = std::getenv("SUDO_USER");
    if (sudo != nullptr && *sudo != '\0' && who != sudo)
        who += Format(" (sudo from %s)", sudo);
    return who;
}

bool Running(SC_HANDLE service)
{
    SERVICE_STATUS status{};
    return QueryServiceStatus(service, &status) &&
           (status.dwCurrentState == SERVICE_RUNNING || status.dwCurrentState == SERVICE_PAUSED);
}

// Whether the service's published status shows slot n held.
bool ShownHeld(SC_HANDLE service, std::int32_t n)
{
    std::string published;
    if (ReadServicePublication(service, kSlotStatusFile, published, kLongestStatusPublication) != ERROR_SUCCESS)
        return false;
    const std::string prefix = std::to_string(n) + " ";
    size_t at = 0;
    for (std::string line; NextPublishedLine(published, at, line);)
        if (line.rfind(prefix, 0) == 0 && IsSlotLine(line))
            return SlotLineFields(line)[1] == "held";
    return false;
}

bool WaitUntilShownHeld(const Host& host, SC_HANDLE service, std::int32_t n)
{
    using Clock = std::chrono::steady_clock;
    const auto bound = kLongestQueue + std::chrono::milliseconds(EndDurationBoundMs(IniSnapshot::Take(host.paths.iniPath), n));
    const Clock::time_point giveUp = Clock::now() + bound;
    while (!ShownHeld(service, n)) {
        if (!Running(service)) {
            Log(Format("Failed to hold process %d: service %s stopped meanwhile\n", n, host.settings.serviceName.c_str()));
            return false;
        }
        if (Clock::now() > giveUp) {
            Log(Format("Failed to hold process %d: service %s did not show it held within %lld s; it holds it once "
                       "the requests before it are done\n",
                       n, host.settings.serviceName.c_str(),
                       static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(bound).count())));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}
}  // namespace

int HoldProcess(const Host& host, std::int32_t n)
{
    const std::string& name = host.settings.serviceName;
    // A held process is started again by -b N, which reaches processes 0 to 126 alone.
    if (n < 0 || n > 126) {
        Log(Format("-e takes a process number from 0 to 126, not %d; nothing is held\n", n));
        return kExitUsage;
    }
    if (n >= host.settings.procCount) {
        Log(Format("No process %d is configured (ProcCount is %d); nothing is held\n", n, host.settings.procCount));
        return kExitUsage;
    }
    bool opened = false;
    const bool held = WithService(name, [&](SC_HANDLE service) {
        opened = true;
        if (!Running(service)) {
            Log(Format("Failed to hold process %d: service %s is not running\n", n, name.c_str()));
            return false;
        }
        if (DWORD rc = WriteHoldRequest(name, n, Asker())) {
            Log(Format("Failed to hold process %d: the request cannot be written%s, error code = %d, %s\n", n,
                       rc == ERROR_ACCESS_DENIED ? " (only an administrator may hold a process)" : "",
                       static_cast<int>(rc), SystemMessageText(rc).c_str()));
            return false;
        }
        SERVICE_STATUS status{};
        if (!ControlService(service, SERVICE_CONTROL_PARAMCHANGE, &status)) {
            LogCallFailure("ControlService", GetLastError());
            return false;
        }
        return WaitUntilShownHeld(host, service, n);
    }, kHoldAccess);
    if (held) {
        Log(Format("Held process %d.\n", n));
        return kExitDone;
    }
    if (!opened)
        Log(Format("Failed to hold process %d: service %s cannot be opened\n", n, name.c_str()));
    return kExitFailed;
}
