#include "commands/command_runner.h"

#include "commands/command_table.h"
#include "commands/hold_command.h"
#include "commands/network_logging.h"
#include "commands/service_control.h"
#include "commands/status_command.h"
#include "log/log.h"
#include "log/text_format.h"
#include "service_run/exit_status.h"
#include "service_run/host.h"
#include "service_run/service_start.h"

#include <cstdio>

namespace {
int Status(bool done) { return done ? kExitDone : kExitFailed; }

int Bounce(Host& host, std::int32_t n)
{
    const std::string& service = host.settings.serviceName;
    // 127 stands for every process; any other number names one slot of the INI file's.
    const bool inRange = n >= 0 && n <= 127;
    if (inRange && n != 127 && n >= host.settings.procCount) {
        Log(Format("No process %d is configured (ProcCount is %d); nothing is bounced\n", n, host.settings.procCount));
        return kExitUsage;
    }
    if (BounceProcess(service, n)) {
        Log(Format("Bounced process %d.\n", n));
        return kExitDone;
    }
    Log(Format("Failed to bounce process %d.\n", n));
    return inRange ? kExitFailed : kExitUsage;
}
}  // namespace

int RunCommand(Host& host, const Command& cmd)
{
    const std::string& service = host.settings.serviceName;
    switch (cmd.action) {
    case CommandAction::ServiceStart:
        return RunServiceStartPath(host, cmd.args);
    case CommandAction::NormalLogging:
        return Status(SwitchNetworkLogging(host.paths.iniPath, LoggingTarget::Normal));
    case CommandAction::NetworkLogging:
        return Status(SwitchNetworkLogging(host.paths.iniPath, LoggingTarget::Network));
    case CommandAction::Remove:
        return Status(RemoveService(service));
    case CommandAction::Install:
        return Status(InstallService(host));
    case CommandAction::RestartService:
        KillService(host, service);  // one that was not running is just started
        if (!RunService(host, service, {})) {
            Log(Format("Failed to run service %s.\n", service.c_str()));
            return kExitFailed;
        }
        return kExitDone;
    case CommandAction::Bounce:
        return Bounce(host, cmd.number);
    case CommandAction::Hold:
        return HoldProcess(host, cmd.number);
    case CommandAction::Kill:
        if (KillService(host, cmd.name)) {
            Log(Format("Killed service %s.\n", cmd.name.c_str()));
            return kExitDone;
        }
        // "anyway!." is the log text as operators know it: kept.
        Log(Format("Failed to kill service %s - might not be running anyway!.\n", cmd.name.c_str()));
        return kExitFailed;
    case CommandAction::Run:
        if (RunService(host, cmd.name, cmd.args)) {
            Log(Format("Ran service %s.\n", cmd.name.c_str()));
            return kExitDone;
        }
        Log(Format("Failed to run service %s.\n", cmd.name.c_str()));
        return kExitFailed;
    case CommandAction::Status:
        return ShowServiceStatus(cmd.nameGiven ? cmd.name : service, cmd.json);
    case CommandAction::Help:
        std::fputs(CommandHelpText(), stdout);
        return kExitDone;
    case CommandAction::Version:
        std::printf("ORVNTService %s\n", ORVNT_VERSION);
        return kExitDone;
    case CommandAction::Usage:
        Log(cmd.problem + "\n");
        return kExitUsage;
    }
    return kExitUsage;
}
