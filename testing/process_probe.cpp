// Test fixture: writes what a started process was given to the file named by its first argument:
// its open descriptors, where its standard streams lead, its display, whether it has a terminal, its
// process group and session, and the signals it was started with blocked or ignored.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
std::string LinkOf(int fd)
{
    char path[64], target[4096];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(path, target, sizeof target - 1);
    return n < 0 ? "closed" : std::string(target, static_cast<size_t>(n));
}

// A line of /proc/self/status ("SigBlk", "SigIgn"): its value, as the kernel gives it.
std::string StatusValue(const char* name)
{
    std::string value = "unknown";
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::string prefix = std::string(name) + ":";
        while (std::fgets(line, sizeof line, status)) {
            std::string text(line);
            if (text.rfind(prefix, 0) == 0) {
                value = text.substr(text.find_first_not_of(" \t", prefix.size()));
                value.erase(value.find_last_not_of("\n") + 1);
            }
        }
        std::fclose(status);
    }
    return value;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    std::string fds;
    if (DIR* dir = opendir("/proc/self/fd")) {
        int own = dirfd(dir);
        while (dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.' || std::atoi(e->d_name) == own)
                continue;
            fds += std::string(fds.empty() ? "" : " ") + e->d_name;
        }
        closedir(dir);
    }
    int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    const char* display = std::getenv("DISPLAY");
    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr)
        return 3;
    std::fprintf(out, "fds=%s\nstdin=%s\nstdout=%s\nstderr=%s\ndisplay=%s\nterminal=%s\nleader=%s\nblocked=%s\nignored=%s\n",
                 fds.c_str(), LinkOf(0).c_str(), LinkOf(1).c_str(), LinkOf(2).c_str(), display ? display : "",
                 tty >= 0 ? "yes" : "no", getpgrp() == getpid() ? "yes" : "no", StatusValue("SigBlk").c_str(),
                 StatusValue("SigIgn").c_str());
    std::fclose(out);
    return 0;
}
