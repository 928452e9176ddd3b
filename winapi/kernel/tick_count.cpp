#include <atomic>
#include <ctime>

#include "winapi/kernel/synchronization.h"

namespace {
std::atomic<TickSource> g_source{nullptr};

DWORD SystemTicks()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<DWORD>(static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000);
}
}  // namespace

DWORD GetTickCount()
{
    TickSource source = g_source.load();
    return source ? source() : SystemTicks();
}

void SetTickSource(TickSource source) { g_source.store(source); }
