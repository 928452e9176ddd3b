#include "winapi/process/command_line_words.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}

SplitCommand SplitWindowsCommandLine(const std::string& cmd)
{
    SplitCommand out;
    size_t i = 0;
    const size_t n = cmd.size();
    while (i < n && IsBlank(cmd[i]))
        ++i;
    if (i < n && cmd[i] == '"') {
        size_t close = cmd.find('"', i + 1);
        size_t end = close == std::string::npos ? n : close;
        out.program = cmd.substr(i + 1, end - i - 1);
        i = close == std::string::npos ? n : close + 1;
    } else {
        size_t start = i;
        while (i < n && !IsBlank(cmd[i]))
            ++i;
        out.program = cmd.substr(start, i - start);
    }

    for (;;) {
        while (i < n && IsBlank(cmd[i]))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || !IsBlank(cmd[i]))) {
            size_t slashes = 0;
            while (i < n && cmd[i] == '\\') {
                ++slashes;
                ++i;
            }
            if (i < n && cmd[i] == '"') {
                arg.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    arg += '"';
                    ++i;
                } else if (quoted && i + 1 < n && cmd[i + 1] == '"') {
                    arg += '"';  // "" inside quotes: one literal quote, still quoted
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg.append(slashes, '\\');
                if (i < n && (quoted || !IsBlank(cmd[i])))
                    arg += cmd[i++];
            }
        }
        out.args.push_back(arg);
    }
    return out;
}
