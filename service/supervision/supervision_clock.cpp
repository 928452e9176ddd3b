#include "supervision_clock.h"

#include <algorithm>
#include <chrono>

std::int64_t SteadyClock::NowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

DWORD SteadyClock::WaitFor(std::int64_t deadlineMs) const
{
    // A wait is never longer than a day: a deadline set by a huge value is simply read again then.
    constexpr std::int64_t kLongestWaitMs = 24LL * 3600 * 1000;
    return static_cast<DWORD>(std::clamp<std::int64_t>(deadlineMs - NowMs(), 0, kLongestWaitMs));
}

void ManualClock::Advance(std::int64_t ms)
{
    m_now += ms;
    if (m_wake)
        m_wake();
}

namespace {
SupervisionClock* g_clock = nullptr;
}  // namespace

SupervisionClock& ServiceClock()
{
    static SteadyClock steady;
    return g_clock ? *g_clock : steady;
}

void UseServiceClock(SupervisionClock* clock) { g_clock = clock; }
