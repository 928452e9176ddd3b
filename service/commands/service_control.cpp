#include "commands/service_control.h"

#include "commands/with_service.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "winapi/errors/errors.h"
#include "service_run/host.h"
#include "log/log.h"
#include "settings/ini_check.h"
#include "settings/ini_snapshot.h"
#include "commands/services_console.h"
#include "settings/settings.h"
#include "supervision/slot_end.h"
#include "winapi/eventlog/event_source.h"
#include "winapi/services/service_manager.h"
#include "log/text_format.h"

namespace {
// A service under an account of its own reads the INI file as that account: root's file (mode 0600,
// since it may hold the password) is opened to the account's own group, and the log says so, or why not.
void LetAccountReadSettings(SC_HANDLE service, const std::string& serviceName, const std::string& ini)
{
    std::string group;
    const DWORD rc = LetServiceAccountRead(service, ini, group);
    if (rc == ERROR_SUCCESS && !group.empty())
        Log(Format("The INI file '%s' is now readable by %s, for the account of service %s\n", ini.c_str(),
                   group.c_str(), serviceName.c_str()));
    else if (rc == ERROR_ACCESS_DENIED)
        Log(Format("The account of service %s cannot read the INI file '%s': the file system keeps no access lists "
                   "and the account's group has other members, so the file is left as it is. Let the account alone "
                   "read it.\n",
                   serviceName.c_str(), ini.c_str()));
    else if (rc != ERROR_SUCCESS)
        Log(Format("The INI file '%s' cannot be made readable for the account of service %s, error code = %d, %s\n",
                   ini.c_str(), serviceName.c_str(), static_cast<int>(rc), SystemMessageText(rc).c_str()));
}

bool SendControl(SC_HANDLE service, DWORD control)
{
    SERVICE_STATUS status{};
    if (!ControlService(service, control, &status)) {
        LogCallFailure("ControlService", GetLastError());
        return false;
    }
    return true;
}
}  // namespace

bool InstallService(const Host& host)
{
    const std::string& imagePath = host.paths.exePath;
    const std::string& serviceName = host.settings.serviceName;
    const std::string& accountName = host.settings.accountName;
    const std::string& accountPassword = host.settings.accountPassword;
    DWORD type = accountName == "LOCALSYSTEM" ? SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS
                                              : SERVICE_WIN32_OWN_PROCESS;
    TellUnreadNames(IniSnapshot::Take(host.paths.iniPath), host.settings.procCount, true);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
    if (manager == nullptr) {
        LogCallFailure("OpenSCManager", GetLastError());
        return false;
    }
    std::string command = "\"" + imagePath + "\"";
    // No account is no account (LocalSystem), not an empty name.
    SC_HANDLE service = CreateServiceA(manager, serviceName.c_str(), serviceName.c_str(), SERVICE_ALL_ACCESS, type,
                                       SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr,
                                       nullptr, accountName.empty() ? nullptr : accountName.c_str(),
                                       accountName.empty() ? nullptr : accountPassword.c_str());
    if (service != nullptr) {
        SetServicesConsoleFields(service, host.settings);
        // Before the first entry under the service's name, so that the system's log can show its text;
        // none for a service that writes nothing there (-u removes one left from before all the same).
        if (host.settings.systemLog)
            if (DWORD rc = InstallEventSource(serviceName, imagePath))
                LogCallFailure("RegCreateKeyEx", rc);
        Log(Format("Service %s installed\n", serviceName.c_str()));
        LetAccountReadSettings(service, serviceName, host.paths.iniPath);
        CloseServiceHandle(service);
    } else {
        DWORD code = GetLastError();
        Log(Format("Failed to create service %s, error code = %d, %s\n", serviceName.c_str(), static_cast<int>(code),
                   SystemMessageText(code).c_str()));
        if (code == ERROR_INVALID_SERVICE_ACCOUNT)
            Log(Format("The account '%s' of service %s (AccountUsername) does not exist: create it, or name another\n",
                       accountName.c_str(), serviceName.c_str()));
    }
    CloseServiceHandle(manager);
    return service != nullptr;
}

bool RemoveService(const std::string& serviceName)
{
    // A service that is not installed is a failure to delete too: the command did nothing.
    if (WithService(serviceName, [](SC_HANDLE service) { return DeleteService(service) != 0; })) {
        Log(Format("Service %s removed\n", serviceName.c_str()));
        if (DWORD rc = RemoveEventSource(serviceName))
            LogCallFailure("RegDeleteKey", rc);
        return true;
    }
    Log(Format("Failed to delete service %s\n", serviceName.c_str()));
    return false;
}

namespace {
// The longest wait for one step of a stop that root's command honours, whatever wait hint the
// service reports: the hint comes from the service's account, which must not hold root's command.
constexpr auto kLongestStopStep = std::chrono::minutes(2);

// How long a whole stop may take: two minutes, plus what this INI file's PauseEnd values allow for
// ending every slot. The INI file is root's, so the service's account cannot stretch it.
std::chrono::milliseconds StopBound(const Host& host)
{
    constexpr std::int32_t kSlotsCounted = 4096;
    std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(kLongestStopStep).count();
    const std::int32_t slots = std::min(host.settings.procCount, kSlotsCounted);
    for (std::int32_t n = 0; n < slots; ++n)
        ms += EndWaitMilliseconds(ProcessKey(host.paths.iniPath, n, "PauseEnd", "100"));
    return std::chrono::milliseconds(ms);
}

// Waits while the service reports its stop advancing: each next check point within the wait hint of the
// last (with room for a busy machine, and never longer than kLongestStopStep), and the whole stop
// within StopBound.
bool WaitUntilStopped(const Host& host, SC_HANDLE service, const std::string& serviceName, SERVICE_STATUS status)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kPoll = std::chrono::milliseconds(50);
    constexpr auto kBusyMachineMargin = std::chrono::seconds(5);
    const auto bound = StopBound(host);
    const Clock::time_point giveUp = Clock::now() + bound;
    DWORD checkPoint = status.dwCheckPoint;
    Clock::time_point progress = Clock::now();
    while (status.dwCurrentState != SERVICE_STOPPED) {
        const auto hint = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(status.dwWaitHint), kLongestStopStep);
        if (status.dwCheckPoint != checkPoint) {
            checkPoint = status.dwCheckPoint;
            progress = Clock::now();
        } else if (Clock::now() - progress > hint + kBusyMachineMargin) {
            Log(Format("Service %s did not stop in time: check point %d, wait hint %u ms, waited %d ms for the next "
                       "check point\n",
                       serviceName.c_str(), static_cast<int>(checkPoint), static_cast<unsigned>(status.dwWaitHint),
                       static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(hint + kBusyMachineMargin).count())));
            return false;
        }
        if (Clock::now() > giveUp) {
            Log(Format("Service %s did not stop in time: still stopping at check point %d after %lld ms, the longest "
                       "its PauseEnd values allow\n",
                       serviceName.c_str(), static_cast<int>(checkPoint), static_cast<long long>(bound.count())));
            return false;
        }
        std::this_thread::sleep_for(kPoll);
        if (!QueryServiceStatus(service, &status)) {
            LogCallFailure("QueryServiceStatus", GetLastError());
            return false;
        }
    }
    return true;
}

// A service that is still starting cannot take a stop yet (the system answers 1061): the stop is sent
// again once the start is over, so that a -k right after a -r stops the service instead of failing.
bool SendStop(SC_HANDLE service, SERVICE_STATUS& status)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kLongestStart = std::chrono::seconds(30);
    const Clock::time_point giveUp = Clock::now() + kLongestStart;
    for (;;) {
        if (ControlService(service, SERVICE_CONTROL_STOP, &status))
            return true;
        const DWORD code = GetLastError();
        SERVICE_STATUS now{};
        if (code != ERROR_SERVICE_CANNOT_ACCEPT_CTRL || Clock::now() > giveUp || !QueryServiceStatus(service, &now) ||
            now.dwCurrentState != SERVICE_START_PENDING) {
            LogCallFailure("ControlService", code);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}
}  // namespace

namespace {
// What a host that died without stopping left running ends here; the log says how many. False when
// some of it could not be ended.
bool EndWhatADeadHostLeft(SC_HANDLE service, const std::string& serviceName)
{
    DWORD ended = 0;
    const DWORD rc = EndServiceProcessesLeft(service, ended);
    if (ended > 0)
        Log(Format("The host of service %s had died: %u processes it left running were ended\n", serviceName.c_str(),
                   static_cast<unsigned>(ended)));
    if (rc != ERROR_SUCCESS)
        LogCallFailure("EndServiceProcessesLeft", rc);
    return rc == ERROR_SUCCESS;
}
}  // namespace

// The service's process as it runs before its stop, to wait for its end after it (Windows; on Linux
// the layer's stop already returns once the process is gone).
class ServiceProcess {
public:
    explicit ServiceProcess(SC_HANDLE service)
    {
#if defined(_WIN32)
        SERVICE_STATUS_PROCESS status{};
        DWORD size = 0;
        if (QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status), sizeof status, &size) &&
            status.dwProcessId != 0)
            m_process = OpenProcess(SYNCHRONIZE, FALSE, status.dwProcessId);
#else
        (void)service;
#endif
    }
    ~ServiceProcess()
    {
        if (m_process != nullptr)
            CloseHandle(m_process);
    }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;
    // Ten seconds at most: a process that lingers longer is no longer this stop's to wait for.
    void WaitForEnd() const
    {
        if (m_process != nullptr)
            WaitForSingleObject(m_process, 10000);
    }

private:
    HANDLE m_process = nullptr;
};

bool KillService(const Host& host, const std::string& serviceName)
{
    return WithService(serviceName, [&](SC_HANDLE service) {
        DWORD left = 0;
        CountServiceProcessesLeft(service, left);
        if (left > 0)
            return EndWhatADeadHostLeft(service, serviceName);  // nothing serves controls any more
        ServiceProcess process(service);
        SERVICE_STATUS status{};
        if (!SendStop(service, status) || !WaitUntilStopped(host, service, serviceName, status))
            return false;
        // Its process goes on a moment after it reported the stop: an installer that replaces the
        // program at once after -k must find it no longer running.
        process.WaitForEnd();
        // A host that died during its stop leaves the rest of it here: "Killed" only once nothing runs.
        return EndWhatADeadHostLeft(service, serviceName);
    }, kStopAccess);
}

bool RunService(const Host& host, const std::string& serviceName, const std::vector<std::string>& args)
{
    return WithService(serviceName, [&](SC_HANDLE service) {
        // A service under an account of its own must be able to write its entries to the log that
        // root set up; without it, it still runs.
        GiveFileToServiceAccount(service, host.paths.logPath);
        LetAccountReadSettings(service, serviceName, host.paths.iniPath);
        EndWhatADeadHostLeft(service, serviceName);  // a new instance never runs beside an old one's processes
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        if (!StartServiceA(service, static_cast<DWORD>(argv.size()), argv.empty() ? nullptr : argv.data())) {
            const DWORD code = GetLastError();
            LogCallFailure("StartService", code);
            if (code == ERROR_SERVICE_LOGON_FAILED)
                Log(Format("Service %s cannot run under the account '%s': there is no such user\n",
                           serviceName.c_str(), host.settings.accountName.c_str()));
            return false;
        }
        return true;
    });
}

bool BounceProcess(const std::string& serviceName, std::int32_t n)
{
    return WithService(serviceName, [&](SC_HANDLE service) {
        if (n < 0 || n >= 128) {
            Log(Format("Invalid argument to BounceProcess: %d\n", n));
            return false;
        }
        return SendControl(service, static_cast<DWORD>(128 + n));
    }, kControlAccess);
}
