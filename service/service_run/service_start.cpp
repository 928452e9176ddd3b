#include "service_run/service_start.h"

#include "winapi/errors/errors.h"
#include "service_run/host.h"
#include "log/log.h"
#include "winapi/process/orphan_reaper.h"
#include "winapi/process/process.h"
#include "service_run/service_main.h"
#include "winapi/services/service_dispatcher.h"
#include "settings/settings.h"
#include "supervision/stop_signal.h"
#include "supervision/slot_job.h"
#include "log/text_format.h"
#include "service_run/exit_status.h"


namespace {
std::string Quoted(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& w : words)
        line += (line.empty() ? "" : " ") + w;
    return QuotedAsTyped(line);
}
}  // namespace

int RunServiceStartPath(Host& host, const std::vector<std::string>& words)
{
    int status = kExitDone;
    // Before any thread exists, so that none of them takes these signals.
    BlockTerminationSignals();
    BlockChildSignals();
    [[maybe_unused]] OrphanReaper reaper;
    RaiseDescriptorLimit();
    if (!host.settings.umask.empty()) {
        unsigned mask = 0;
        if (ParseUmask(host.settings.umask, mask))
            SetFileCreationMask(mask);
        else
            Log(Format("UMask '%s' is not an octal mask from 0 to 777; the service and its programs keep the one "
                       "they were started with\n",
                       host.settings.umask.c_str()));
    }
    LogJobKind();
    // Only the service supervises processes: an option run needs no table at all.
    if (host.settings.procCount > kMostProcesses) {
        Log(Format("ProcCount %d is more than the %d processes the service host supervises; no process is started\n",
                   host.settings.procCount, kMostProcesses));
        host.settings.procCount = 0;
    }
    if (DWORD rc = host.supervision.Start(host.settings.procCount); rc != ERROR_SUCCESS)
        LogCallFailure("_beginthread", rc);

    // Windows takes the name as a mutable string and never changes it.
    const SERVICE_TABLE_ENTRYA table[] = {{const_cast<char*>(host.settings.serviceName.c_str()), &ServiceMain},
                                          {nullptr, nullptr}};
    ServeHost(&host);
    const BOOL served = StartServiceCtrlDispatcherA(table);
    ServeHost(nullptr);
    if (!served) {
        DWORD code = GetLastError();
        // A run from a console, or under a name that is not installed, is not a failure to report; words
        // typed there that are no command are, since nothing else would tell that nothing was done.
        if (code != ERROR_FAILED_SERVICE_CONTROLLER_CONNECT && code != ERROR_SERVICE_DOES_NOT_EXIST)
            LogCallFailure("StartServiceCtrlDispatcher", code);
        else if (code == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT && !words.empty())
            Log(Format("%s is not a command; nothing is done. The commands: -i, -u, -r NAME [ARGS...], -k NAME, "
                       "-b [N], -l, -n, -s [NAME]\n",
                       Quoted(words).c_str()));
        status = code == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT && !words.empty() ? kExitUsage
                 : code == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT                  ? kExitDone
                                                                                    : kExitFailed;
    }
    // Nothing is started after the dispatcher has returned; a service that was served has stopped its
    // supervision already.
    RequestStop();
    host.supervision.Stop();
    return status;
}
