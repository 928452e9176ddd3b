#include "stop_signal.h"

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
    std::unique_lock<std::mutex> hold(g_lock);
    return g_changed.wait_for(hold, std::chrono::milliseconds(ms < 0 ? 0 : ms), [] { return g_stop; });
}
