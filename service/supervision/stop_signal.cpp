#include "supervision/stop_signal.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
std::mutex g_lock;
std::condition_variable g_changed;
bool g_stop = false;
}  // namespace

void RequestStop()
{
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_stop = true;
    }
    g_changed.notify_all();
}

bool StopRequested()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_stop;
}

bool WaitForStop(std::int64_t ms)
{
    // The clock counts nanoseconds in 64 bits: a wait beyond about 290 years would overflow into the
    // past and end at once. A century is as good as for ever here.
    constexpr std::int64_t kLongest = 100LL * 365 * 24 * 3600 * 1000;
    std::unique_lock<std::mutex> hold(g_lock);
    return g_changed.wait_for(hold, std::chrono::milliseconds(std::clamp<std::int64_t>(ms, 0, kLongest)),
                              [] { return g_stop; });
}

void WaitUntilStopRequested()
{
    std::unique_lock<std::mutex> hold(g_lock);
    g_changed.wait(hold, [] { return g_stop; });
}
