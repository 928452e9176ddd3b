// A flood of log entries, as a crash loop of 100 slots writes them ("Failed to start program ...",
// "Restarted process N"): the cost of each with the system log off, with a system log that reads
// everything, and with one that has stopped reading. Prints the times per entry and their ratios to
// the file log's alone, from one run.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "bench_support.h"
#include "log/log.h"

namespace {
constexpr int kEntries = 20000;
constexpr int kRounds = 5;

double PerEntryMicroseconds(const std::string& logPath)
{
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        unlink(logPath.c_str());
        const auto start = Now();
        for (int i = 0; i < kEntries; ++i)
            Log(i % 2 ? "Failed to start program '/opt/engine/Orvandis.exe -FS', error code = 2, No such file or "
                        "directory, working dir: '/opt/engine'\n"
                      : "Restarted process 42\n");
        best = std::min(best, SecondsSince(start) * 1e6 / kEntries);
    }
    return best;
}

int BoundSocket(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        std::abort();
    return fd;
}
}  // namespace

int main()
{
    char folder[] = "/tmp/orvnt-syslog-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    const std::string logPath = std::string(folder) + "/ORVNTService.log";
    const std::string reading = std::string(folder) + "/reading", clogged = std::string(folder) + "/clogged";
    SetLogPath(logPath);

    const double fileOnly = PerEntryMicroseconds(logPath);

    const int readingFd = BoundSocket(reading);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        char buffer[4096];
        while (!done) {
            pollfd p{readingFd, POLLIN, 0};
            if (poll(&p, 1, 100) == 1)
                (void)!recv(readingFd, buffer, sizeof buffer, 0);
        }
    });
    setenv("ORVNT_SYSLOG_SOCKET", reading.c_str(), 1);
    SetSystemLogSource("BenchService");
    const double withReader = PerEntryMicroseconds(logPath);
    done = true;
    reader.join();

    const int cloggedFd = BoundSocket(clogged);  // never read
    setenv("ORVNT_SYSLOG_SOCKET", clogged.c_str(), 1);
    SetSystemLogSource("BenchService");
    const double withClogged = PerEntryMicroseconds(logPath);
    SetSystemLogSource("");

    std::printf("%d log entries, best of %d: file only %.2f us each; with a system log that reads %.2f us (%.2fx); "
                "with one that has stopped reading %.2f us (%.2fx) (target: the system log costs no more than the "
                "file, at most 2x)\n",
                kEntries, kRounds, fileOnly, withReader, withReader / fileOnly, withClogged, withClogged / fileOnly);
    close(readingFd);
    close(cloggedFd);
    return std::system((std::string("rm -rf ") + folder).c_str()) == 0 ? 0 : 1;
}
