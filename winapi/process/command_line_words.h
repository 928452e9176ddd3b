#pragma once
// Windows-style command lines: the program token and the arguments as the C runtime splits them.
#include <string>
#include <vector>

struct SplitCommand {
    std::string program;            // the first token, quotes removed, backslashes untouched
    std::vector<std::string> args;  // the arguments after it
};

SplitCommand SplitWindowsCommandLine(const std::string& commandLine);
