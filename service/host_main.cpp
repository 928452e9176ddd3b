#include "host_main.h"

#include <csignal>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "commands/command_runner.h"
#include "service_run/host.h"
#include "log/log.h"

namespace {
bool StandardErrorIsTerminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}
}  // namespace

int ServiceHostMain(int argc, char** argv)
{
#if !defined(_WIN32)
    // A write to a reader that has gone (the -r that started the service, for one) must fail, not end
    // the host and leave its processes unsupervised. Started processes get the default back.
    signal(SIGPIPE, SIG_IGN);
    // Past a file size limit a write fails instead of ending the program.
    signal(SIGXFSZ, SIG_IGN);
#endif
    Host host;
    host.paths = DeriveHostPaths(argc > 0 ? argv[0] : "");
    SetLogPath(host.paths.logPath);
    host.settings = ReadSettings(host.paths.iniPath);
    if (host.settings.systemLog)
        SetSystemLogSource(host.settings.serviceName);
    const Command command = ParseCommandLine(argc, argv);
    // A command typed at a terminal shows its entries there too; the service's own run never does.
    if (command.action != CommandAction::ServiceStart && StandardErrorIsTerminal())
        SetLogEcho(true);
    WarnOfUnreadableIni(host.paths.iniPath);
    return RunCommand(host, command);
}
