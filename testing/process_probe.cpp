// Test fixture: writes what a started process was given to the file named by its first argument:
// its open descriptors, where its standard streams lead, its display, whether it has a terminal, and
// its process group and session.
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
    std::fprintf(out, "fds=%s\nstdin=%s\nstdout=%s\nstderr=%s\ndisplay=%s\nterminal=%s\nleader=%s\n", fds.c_str(),
                 LinkOf(0).c_str(), LinkOf(1).c_str(), LinkOf(2).c_str(), display ? display : "",
                 tty >= 0 ? "yes" : "no", getpgrp() == getpid() ? "yes" : "no");
    std::fclose(out);
    return 0;
}
