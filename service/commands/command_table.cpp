#include "commands/command_table.h"

#include <string>

const char* CommandHelpText()
{
    static const std::string text = [] {
        std::string t = "Usage: ORVNTService COMMAND\n";
        for (const CommandHelp& c : kCommandTable) {
            std::string syntax = c.syntax;
            t += "  " + syntax + std::string(syntax.size() < 20 ? 20 - syntax.size() : 1, ' ') + c.what + "\n";
        }
        t += "Without a command the program is the service itself, as the service manager starts it.\n"
             "Exit status: 0 done, 1 failed (the log says why), 2 not a command or a bad argument;\n"
             "-s: 0 running, 3 stopped or not installed, 4 its host died and left processes running.\n";
        return t;
    }();
    return text.c_str();
}
