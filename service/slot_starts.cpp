#include "slot_starts.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "host.h"
#include "stop_signal.h"
#include "supervisor.h"

namespace {
// More threads than this gain nothing measurable: the starts then wait on the kernel's own locks.
constexpr unsigned kMostStarters = 4;

// Slots [first, last], of which only last may pause: first to last - 1 on helper threads, last on this
// one (its pause then counts as this thread's, as the caller's batch expects), all done on return.
void StartTogether(std::int32_t first, std::int32_t last, const std::function<void(std::int32_t)>& start)
{
    std::atomic<std::int32_t> next{first};
    const auto startNext = [&] {
        for (std::int32_t n; (n = next++) < last && !StopRequested();)
            start(n);
    };
    const unsigned helpers =
        std::min<unsigned>({kMostStarters, std::max(1u, std::thread::hardware_concurrency()),
                            static_cast<unsigned>(last - first)});
    {
        std::vector<std::jthread> starters;
        for (unsigned i = 0; i < helpers; ++i)
            starters.emplace_back(startNext);
        startNext();  // this thread helps until the slots below last are taken
    }
    if (!StopRequested())
        start(last);
}
}  // namespace

void StartSlotsInOrder(Host& host, std::int32_t count,
                       const std::function<void(std::int32_t first, std::int32_t last)>& startRun)
{
    const auto start = [&startRun](std::int32_t n) { startRun(n, n); };
    for (std::int32_t first = 0; first < count && !StopRequested();) {
        std::int32_t last = first;
        while (last + 1 < count && PauseStartMs(host, last) <= 0)
            ++last;
        if (!host.settings.startTogether)
            startRun(first, last);
        else if (last == first)
            start(first);
        else
            StartTogether(first, last, start);
        first = last + 1;
    }
}
