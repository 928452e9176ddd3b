#include "winapi/files/mapped_range_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace {
// Read by the signal handler, so fixed in size and lock-free: a slot's end is written before its begin makes
// it visible.
constexpr int kSlots = 256;
struct Slot {
    std::atomic<std::uintptr_t> begin { 0 };
    std::atomic<std::uintptr_t> end { 0 };
    std::atomic<bool> taken { false };
};
Slot g_slots[kSlots];
struct sigaction g_previous {};
std::once_flag g_installed;

void OnBusError(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : g_slots) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = slot.end.load(std::memory_order_relaxed);
        if (begin == 0 || address < begin || address >= end)
            continue;
        const std::uintptr_t page = address & ~(static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)) - 1);
        if (mmap(reinterpret_cast<void*>(page), end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                0) != MAP_FAILED)
            return;  // the read is made again, of zeros
        break;
    }
    // Not ours: as the program handled it before.
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction != nullptr) {
        g_previous.sa_sigaction(signal, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
    } else {
        // Blocked while this handler runs, so delivered, with the default action, as it returns.
        ::signal(signal, SIG_DFL);
        raise(signal);
    }
}

void Install()
{
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previous);
}
}  // namespace

bool GuardMappedRange(const void* begin, std::size_t size)
{
    std::call_once(g_installed, Install);
    for (Slot& slot : g_slots) {
        bool free = false;
        if (!slot.taken.compare_exchange_strong(free, true))
            continue;
        slot.end.store(reinterpret_cast<std::uintptr_t>(begin) + size, std::memory_order_relaxed);
        slot.begin.store(reinterpret_cast<std::uintptr_t>(begin), std::memory_order_release);
        return true;
    }
    return false;
}

void UnguardMappedRange(const void* begin)
{
    for (Slot& slot : g_slots) {
        if (slot.begin.load(std::memory_order_relaxed) != reinterpret_cast<std::uintptr_t>(begin))
            continue;
        slot.begin.store(0, std::memory_order_release);
        slot.end.store(0, std::memory_order_relaxed);
        slot.taken.store(false, std::memory_order_release);
        return;
    }
}
