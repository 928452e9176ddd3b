#include "support/run_program.h"

#include <chrono>
#include <filesystem>
#include <grp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
std::string ReadBack(int fd)
{
    std::string text;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

int Run(int uid, const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
        int timeoutSeconds, ProgramOutput* output = nullptr)
{
    // The streams go to memory files, read once the program has ended: no pipe to keep drained.
    const int outFd = output ? memfd_create("stdout", MFD_CLOEXEC) : -1;
    const int errFd = output ? memfd_create("stderr", MFD_CLOEXEC) : -1;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (uid >= 0 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(uid)) != 0 ||
                         setuid(static_cast<uid_t>(uid)) != 0))
            _exit(126);
        if (chdir(workDir.c_str()) != 0)
            _exit(127);
        if (output && (dup2(outFd, 1) != 1 || dup2(errFd, 2) != 2))
            _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (output) {
        output->out = ReadBack(outFd);
        output->err = ReadBack(errFd);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
}  // namespace

int RunProgramCapturing(int uid, const std::string& program, const std::vector<std::string>& args,
                        const std::string& workDir, ProgramOutput& output)
{
    return Run(uid, program, args, workDir, 60, &output);
}

int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
               int timeoutSeconds)
{
    return Run(-1, program, args, workDir, timeoutSeconds);
}

int RunProgramAs(unsigned uid, const std::string& program, const std::vector<std::string>& args,
                 const std::string& workDir, int timeoutSeconds)
{
    return Run(static_cast<int>(uid), program, args, workDir, timeoutSeconds);
}

void CopyExecutable(const std::string& from, const std::string& to)
{
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(to, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
}
