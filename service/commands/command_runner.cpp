#include "commands/command_runner.h"

#include "service_run/host.h"
#include "log/log.h"
#include "commands/network_logging.h"
#include "commands/service_control.h"
#include "service_run/service_start.h"
#include "commands/status_command.h"
#include "log/text_format.h"

int RunCommand(Host& host, const Command& cmd)
{
    const std::string& service = host.settings.serviceName;
    switch (cmd.action) {
    case CommandAction::ServiceStart:
        RunServiceStartPath(host, cmd.args);
        break;
    case CommandAction::NormalLogging:
        SwitchNetworkLogging(host.paths.iniPath, LoggingTarget::Normal);
        break;
    case CommandAction::NetworkLogging:
        SwitchNetworkLogging(host.paths.iniPath, LoggingTarget::Network);
        break;
    case CommandAction::Remove:
        RemoveService(service);
        break;
    case CommandAction::Install:
        InstallService(host);
        break;
    case CommandAction::RestartService:
        KillService(host, service);  // one that was not running is just started
        if (!RunService(host, service, {}))
            Log(Format("Failed to run service %s.\n", service.c_str()));
        break;
    case CommandAction::Bounce:
        if (BounceProcess(service, cmd.number))
            Log(Format("Bounced process %d.\n", cmd.number));
        else
            Log(Format("Failed to bounce process %d.\n", cmd.number));
        break;
    case CommandAction::Kill:
        if (KillService(host, cmd.name))
            Log(Format("Killed service %s.\n", cmd.name.c_str()));
        else
            // "anyway!." is the log text as operators know it: kept.
            Log(Format("Failed to kill service %s - might not be running anyway!.\n", cmd.name.c_str()));
        break;
    case CommandAction::Run:
        if (RunService(host, cmd.name, cmd.args))
            Log(Format("Ran service %s.\n", cmd.name.c_str()));
        else
            Log(Format("Failed to run service %s.\n", cmd.name.c_str()));
        break;
    case CommandAction::Status:
        return ShowServiceStatus(cmd.nameGiven ? cmd.name : service);
    }
    return 0;  // results are reported in the log only
}
