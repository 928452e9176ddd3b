#pragma once
// What a run of the program is asked to do, decided from its arguments alone.
#include <cstdint>
#include <string>
#include <vector>

enum class CommandAction {
    ServiceStart,     // no option: the service manager's start, or anything not recognised
    NormalLogging,    // -n
    NetworkLogging,   // -l
    Remove,           // -u
    Install,          // -i
    RestartService,   // -b alone
    Bounce,           // -b n
    Hold,             // -e n
    Kill,             // -k name
    Run,              // -r name [arg ...]
    Status,           // -s [name] [--json]
    Help,             // --help, -h, /?
    Version,          // --version
    Usage,            // a command with a bad argument (problem says which)
};

struct Command {
    CommandAction action = CommandAction::ServiceStart;
    std::int32_t number = 0;        // Bounce, Hold
    std::string name;               // Kill, Run, Status (Status without a name: the INI file's service)
    bool nameGiven = false;         // Status: a name was given, even an empty one
    bool json = false;              // Status: --json
    std::vector<std::string> args;  // Run: the arguments after the name; ServiceStart: every argument
    std::string problem;            // Usage: what is wrong, for the log
};

// argv[0] is the program; options are matched whole and without regard to case.
Command ParseCommandLine(int argc, const char* const* argv);
