#pragma once
// The service host's commands as --help lists them and its manual page describes them: one table.
#include <cstddef>

struct CommandHelp {
    const char* syntax;
    const char* what;
};

inline constexpr CommandHelp kCommandTable[] = {
    {"-i", "install the service the INI file names (ServiceName), with this program as its command"},
    {"-u", "remove that service"},
    {"-r NAME [ARGS...]", "start service NAME, passing it ARGS"},
    {"-k NAME", "stop service NAME: every process ended, highest slot first"},
    {"-b", "restart the service: stop it, then start it"},
    {"-b N", "restart process N (0 to ProcCount-1), or every process for 127; a held process too"},
    {"-e N", "end process N (0 to 126) and hold it ended until -b N or the service's next start"},
    {"-l", "switch the engine to network logging (REGISTRYLOG) in the INI file"},
    {"-n", "switch the engine to normal logging (REGISTRY) in the INI file"},
    {"-s [NAME]", "print the service's state and one line per process"},
    {"-s [NAME] --json", "the same as one JSON object, for programs"},
    {"--help, -h, /?", "print this list"},
    {"--version", "print the program's version"},
};

// The whole help text: a usage line, the table, and what the program does without a command.
const char* CommandHelpText();
