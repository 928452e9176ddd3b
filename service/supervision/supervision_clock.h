#pragma once
// The one clock supervision reads: the PauseStart and PauseEnd waits, prompt restart's delays and
// back-off, the CheckProcess interval and the health checks' intervals all count by it. The service
// runs on the steady clock; a test moves a ManualClock by hand instead of waiting real minutes.
#include <atomic>
#include <cstdint>
#include <functional>

#include "winapi/base/win_types.h"

class SupervisionClock {
public:
    virtual ~SupervisionClock() = default;
    virtual std::int64_t NowMs() const = 0;
    // How long (real milliseconds, INFINITE for as long as it takes) a wait for deadlineMs may last
    // before the clock must be read again.
    virtual DWORD WaitFor(std::int64_t deadlineMs) const = 0;
    // The loop's wake-up: a clock moved by hand calls it when moved. Set before the loop starts.
    virtual void OnMoved(std::function<void()>) {}
};

class SteadyClock final : public SupervisionClock {
public:
    std::int64_t NowMs() const override;
    DWORD WaitFor(std::int64_t deadlineMs) const override;
};

// Stands still until Advance: nothing that waits for a time wakes by itself.
class ManualClock final : public SupervisionClock {
public:
    std::int64_t NowMs() const override { return m_now.load(); }
    DWORD WaitFor(std::int64_t deadlineMs) const override { return deadlineMs <= m_now.load() ? 0 : INFINITE; }
    void OnMoved(std::function<void()> wake) override { m_wake = std::move(wake); }
    void Advance(std::int64_t ms);

private:
    std::atomic<std::int64_t> m_now{1'000'000};
    std::function<void()> m_wake;
};

// The clock a service's loop runs on: the steady clock unless a program (a test build of the host)
// named another before the loop started.
SupervisionClock& ServiceClock();
void UseServiceClock(SupervisionClock* clock);
