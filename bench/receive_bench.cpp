// Receiving through the engine's event processing against a plain blocking recv loop, in one run;
// then 62 busy clients at once and how evenly the engine serves them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "net/socket_engine.h"

namespace {
constexpr std::uint64_t kStreamBytes = 1ull << 30;
constexpr int kRounds = 5;
const std::uint32_t kLoopback = htonl(INADDR_LOOPBACK);

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

sockaddr_in LoopbackAddress(std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = kLoopback;
    return a;
}

std::uint16_t FreePort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = LoopbackAddress(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

int ConnectTo(std::uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = LoopbackAddress(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        std::abort();
    return fd;
}

// Sends bytes (0 = until the peer goes away) and closes.
void Stream(int fd, std::uint64_t bytes)
{
    static const std::string chunk(65536, 'x');
    for (std::uint64_t sent = 0; bytes == 0 || sent < bytes;) {
        size_t n = bytes == 0 ? chunk.size() : static_cast<size_t>(std::min<std::uint64_t>(chunk.size(), bytes - sent));
        ssize_t k = ::send(fd, chunk.data(), n, MSG_NOSIGNAL);
        if (k <= 0)
            break;
        sent += static_cast<std::uint64_t>(k);
    }
    ::close(fd);
}

// What the plain "Normal" framing does with a chunk: read it whole, then empty the memory.
std::uint64_t Consume(RecvMemory& memory)
{
    std::uint64_t sum = 0;
    const std::uint8_t* data = memory.GetData();
    for (std::uint32_t i = 0; i < memory.GetSize(); i += 64)
        sum += data[i];
    memory.RemoveFront(0xFFFFFFFF);
    return sum;
}

double PlainLoop()
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = LoopbackAddress(0);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::thread sender([&] { Stream(ConnectTo(ntohs(a.sin_port)), kStreamBytes); });
    int fd = ::accept(listener, nullptr, nullptr);
    // Straight into 65536 bytes, read there: no copy, as the engine now receives.
    RecvMemory memory(65536);
    std::uint64_t total = 0, sum = 0;
    auto start = std::chrono::steady_clock::now();
    ssize_t n;
    while ((n = ::recv(fd, memory.GetAppendSpace(65536), 65536, 0)) > 0) {
        memory.Extend(static_cast<std::uint32_t>(n));
        sum += Consume(memory);
        total += static_cast<std::uint64_t>(n);
    }
    double s = Seconds(std::chrono::steady_clock::now() - start);
    sender.join();
    ::close(fd);
    ::close(listener);
    if (total != kStreamBytes || sum == 0)
        std::abort();
    return static_cast<double>(total) / s;
}

struct Outputs {
    std::uint32_t events = 0, peer = 0, received = 0, sent = 0;
    ws::SOCKET sock = 0;
    RecvMemory* memory = nullptr;
    DWORD Process(CSocketEngine& engine)
    {
        return engine.ProcessEvents(&events, &peer, &sock, &memory, &received, &sent);
    }
};

double EngineLoop()
{
    CSocketEngine engine;
    const std::uint16_t port = FreePort();
    if (engine.Listen(kLoopback, port, INFINITE, 0) != 0)
        std::abort();
    std::thread sender([&] { Stream(ConnectTo(port), kStreamBytes); });
    Outputs out;
    std::uint64_t total = 0, sum = 0;
    std::chrono::steady_clock::time_point start{};
    for (;;) {
        DWORD rc = out.Process(engine);
        if (out.events & FD_ACCEPT)
            start = std::chrono::steady_clock::now();
        if (out.memory)
            sum += Consume(*out.memory);
        total += out.received;
        if ((out.events & FD_CLOSE) || (rc != 0 && rc != ERROR_TIMEOUT))
            break;
    }
    double s = Seconds(std::chrono::steady_clock::now() - start);
    sender.join();
    engine.CloseAll();
    if (total != kStreamBytes || sum == 0)
        std::abort();
    return static_cast<double>(total) / s;
}

void ManyClients()
{
    constexpr int kClients = 62;
    CSocketEngine engine;
    const std::uint16_t port = FreePort();
    if (engine.Listen(kLoopback, port, INFINITE, 0) != 0)
        std::abort();
    std::vector<int> fds;
    for (int i = 0; i < kClients; ++i)
        fds.push_back(ConnectTo(port));
    Outputs out;
    while (engine.GetSocketCount() < kClients + 1)
        out.Process(engine);
    std::vector<std::thread> senders;
    for (int fd : fds)
        senders.emplace_back([fd] { Stream(fd, 0); });
    std::vector<std::uint64_t> perSocket(0x10000);
    std::vector<ws::SOCKET> served;
    auto start = std::chrono::steady_clock::now();
    while (Seconds(std::chrono::steady_clock::now() - start) < 3.0) {
        out.Process(engine);
        if (out.memory) {
            Consume(*out.memory);
            perSocket[out.sock % perSocket.size()] += out.received;
        }
    }
    engine.CloseAll();
    for (auto& t : senders)
        t.join();
    std::vector<std::uint64_t> bytes;
    for (std::uint64_t b : perSocket)
        if (b > 0)
            bytes.push_back(b);
    std::sort(bytes.begin(), bytes.end());
    std::uint64_t total = 0;
    for (std::uint64_t b : bytes)
        total += b;
    std::printf("62 busy clients, 3 s: %zu of 62 served; per client min %.1f MB, median %.1f MB, max %.1f MB; "
                "max/min %.2f; total %.0f MB/s\n",
                bytes.size(), bytes.front() / 1e6, bytes[bytes.size() / 2] / 1e6, bytes.back() / 1e6,
                static_cast<double>(bytes.back()) / static_cast<double>(bytes.front()), total / 3.0 / 1e6);
}
}  // namespace

int main()
{
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        double plain = PlainLoop();
        double engine = EngineLoop();
        ratios.push_back(engine / plain);
        std::printf("round %d: plain recv %.0f MB/s, ProcessEvents %.0f MB/s, ratio %.2f\n", round + 1, plain / 1e6,
                    engine / 1e6, engine / plain);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("median ratio (engine / plain recv, 1 GiB stream): %.2f (target >= 0.8)\n", ratios[kRounds / 2]);
    ManyClients();
    return 0;
}
