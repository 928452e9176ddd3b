#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

#include "winapi/base/unique_fd.h"
#include "winapi/kernel/kernel_object.h"
#include "winapi/kernel/synchronization.h"

namespace {
class TimerObject : public KernelObject {
public:
    explicit TimerObject(bool manualReset)
        : m_manualReset(manualReset), m_fd(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK))
    {
    }
    TimerObject(const TimerObject&) = delete;
    TimerObject& operator=(const TimerObject&) = delete;

    bool Valid() const { return m_fd.Valid(); }

    Acquisition TryAcquire() override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_fired)
            return Acquisition::kAcquired;
        // Reading the expiration consumes it, so only one waiter can take it.
        std::uint64_t expirations;
        if (read(m_fd.Get(), &expirations, sizeof expirations) != sizeof expirations)
            return Acquisition::kNone;
        m_fired = m_manualReset;
        return Acquisition::kAcquired;
    }
    void AddWakeDescriptors(std::vector<pollfd>& fds) override { fds.push_back({m_fd.Get(), POLLIN, 0}); }

    bool Set(LONGLONG dueTime)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::uint64_t stale;
        (void)!read(m_fd.Get(), &stale, sizeof stale);
        m_fired = false;
        // Relative (negative) due times are in 100 ns units; 0 would disarm a timerfd, so the least is 1 ns.
        std::int64_t ns = dueTime < 0 ? -dueTime * 100 : 1;
        itimerspec due{};
        due.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        due.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
        if (due.it_value.tv_sec == 0 && due.it_value.tv_nsec == 0)
            due.it_value.tv_nsec = 1;
        return timerfd_settime(m_fd.Get(), 0, &due, nullptr) == 0;
    }

private:
    const bool m_manualReset;
    UniqueFd m_fd;
    std::mutex m_lock;
    bool m_fired = false;  // a manual-reset timer stays signalled after its first wait
};
}  // namespace

HANDLE CreateWaitableTimerA(void*, BOOL manualReset, const char*)
{
    return OpenNewObject<TimerObject>(manualReset != 0);
}

BOOL SetWaitableTimer(HANDLE timer, const LARGE_INTEGER* dueTime, LONG, void*, void*, BOOL)
{
    std::shared_ptr<TimerObject> t = ObjectOf<TimerObject>(timer);
    if (!t || dueTime == nullptr) {
        SetLastError(!t ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!t->Set(dueTime->QuadPart)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return 1;
}
