#include "support/processes.h"

#include <fstream>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "winapi/process/process_tree.h"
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

pid_t ServiceHostPid()
{
    for (pid_t child : ChildrenOf(getpid()))
        if (ReadFile("/proc/" + std::to_string(child) + "/comm").rfind("ORVNTService", 0) == 0)
            return child;
    return 0;
}

int InChildAs(unsigned uid, const std::function<int()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(uid) != 0 || setuid(uid) != 0)
            _exit(100);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
