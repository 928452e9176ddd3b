// A stand-in for the Orvandis engine, for the demo and the end-to-end tests (not part of either
// program). Started with -FSL it serves a steady stream of log lines on TCP port 2000 (or
// $ORVNT_ENGINE_PORT) to every client that connects; with -FS it appends them to a file
// ($ORVNT_ENGINE_LOG, else engine.log in its working directory). It ends cleanly on SIGTERM.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {
const char* const kMessages[] = {
    "session %d accepted from 10.0.0.%d",
    "query %d served in %d ms",
    "cache hit ratio %d%%, %d entries",
    "client %d disconnected after %d requests",
    "checkpoint %d written, %d pages",
};

std::string NextLine(unsigned n)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%m/%d/%Y %H:%M:%S", std::localtime(&now));
    char message[96];
    std::snprintf(message, sizeof message, kMessages[n % 5], static_cast<int>(n), static_cast<int>(n * 7 % 250));
    char line[160];
    std::snprintf(line, sizeof line, "%s Orvandis[%d]: %s\n", stamp, static_cast<int>(getpid()), message);
    return line;
}

int Listen(std::uint16_t port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 64) != 0) {
        std::perror("standin_engine: listen");
        std::exit(1);
    }
    return fd;
}
}  // namespace

int main(int argc, char** argv)
{
    bool network = false;
    for (int i = 1; i < argc; ++i)
        network = network || std::strcmp(argv[i], "-FSL") == 0;
    signal(SIGPIPE, SIG_IGN);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);
    const int terminations = signalfd(-1, &term, SFD_CLOEXEC);
    const int ticks = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    itimerspec every{{0, 200000000}, {0, 1}};
    timerfd_settime(ticks, 0, &every, nullptr);

    const char* portText = std::getenv("ORVNT_ENGINE_PORT");
    const int listener = network ? Listen(static_cast<std::uint16_t>(portText ? std::atoi(portText) : 2000)) : -1;
    const char* logPath = std::getenv("ORVNT_ENGINE_LOG");
    std::FILE* log = network ? nullptr : std::fopen(logPath ? logPath : "engine.log", "a");
    std::vector<int> clients;
    unsigned n = 0;
    for (;;) {
        std::vector<pollfd> fds = {{terminations, POLLIN, 0}, {ticks, POLLIN, 0}};
        if (listener >= 0)
            fds.push_back({listener, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents & POLLIN)
            break;
        if (listener >= 0 && (fds[2].revents & POLLIN)) {
            int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client >= 0)
                clients.push_back(client);
        }
        if (fds[1].revents & POLLIN) {
            std::uint64_t expirations;
            (void)!read(ticks, &expirations, sizeof expirations);
            const std::string line = NextLine(n++);
            if (log != nullptr) {
                std::fputs(line.c_str(), log);
                std::fflush(log);
            }
            for (size_t i = 0; i < clients.size();) {
                // A client that has gone is dropped; one that reads slowly misses lines.
                if (send(clients[i], line.data(), line.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN) {
                    close(clients[i]);
                    clients.erase(clients.begin() + static_cast<long>(i));
                } else {
                    ++i;
                }
            }
        }
    }
    for (int client : clients)
        close(client);
    if (listener >= 0)
        close(listener);
    if (log != nullptr)
        std::fclose(log);
    return 0;
}
