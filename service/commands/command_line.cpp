#include "commands/command_line.h"

#include <strings.h>

#include "settings/ini_values.h"

namespace {
bool Is(const char* arg, const char* option) { return strcasecmp(arg, option) == 0; }
// The status option, the one that also takes the '/' form.
bool IsStatus(const char* arg) { return Is(arg, "-s") || Is(arg, "/s"); }
}  // namespace

Command ParseCommandLine(int argc, const char* const* argv)
{
    Command cmd;
    const int n = argc - 1;
    if (n == 1) {
        const char* a = argv[1];
        if (Is(a, "-n"))
            cmd.action = CommandAction::NormalLogging;
        else if (Is(a, "-l"))
            cmd.action = CommandAction::NetworkLogging;
        else if (Is(a, "-u"))
            cmd.action = CommandAction::Remove;
        else if (Is(a, "-i"))
            cmd.action = CommandAction::Install;
        else if (Is(a, "-b"))
            cmd.action = CommandAction::RestartService;
        else if (IsStatus(a))
            cmd.action = CommandAction::Status;
    } else if (n == 2 && Is(argv[1], "-b")) {
        cmd.action = CommandAction::Bounce;
        cmd.number = IniNumber(argv[2]);
    } else if (n == 2 && Is(argv[1], "-k")) {
        cmd.action = CommandAction::Kill;
        cmd.name = argv[2];
    } else if (n == 2 && IsStatus(argv[1])) {
        cmd.action = CommandAction::Status;
        cmd.name = argv[2];
        cmd.nameGiven = true;
    } else if (n >= 2 && Is(argv[1], "-r")) {
        cmd.action = CommandAction::Run;
        cmd.name = argv[2];
        cmd.args.assign(argv + 3, argv + argc);
    }
    if (cmd.action == CommandAction::ServiceStart && argc > 1)
        cmd.args.assign(argv + 1, argv + argc);
    return cmd;
}
