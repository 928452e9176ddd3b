#include "support/processes.h"

#include <fstream>
#include <signal.h>

#include "support/files.h"
#include "support/wait_until.h"

bool ProcessAlive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return false;
    size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

pid_t WaitForPidFile(const std::string& path)
{
    pid_t pid = 0;
    WaitUntil([&] {
        std::string text = ReadFile(path);
        if (text.empty() || text.back() != '\n')
            return false;
        pid = static_cast<pid_t>(std::stol(text));
        return true;
    });
    return pid;
}
