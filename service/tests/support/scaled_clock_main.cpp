// The service host on a clock that runs 60 times as fast as the steady clock: a CheckProcess minute
// passes in a second, so that a test of the real program never waits a real minute.
#include "host_main.h"
#include "supervision/supervision_clock.h"

namespace {
class ScaledClock final : public SupervisionClock {
public:
    static constexpr std::int64_t kScale = 60;
    std::int64_t NowMs() const override { return m_steady.NowMs() * kScale; }
    DWORD WaitFor(std::int64_t deadlineMs) const override
    {
        const std::int64_t left = deadlineMs - NowMs();
        return left <= 0 ? 0 : static_cast<DWORD>(std::min<std::int64_t>(left / kScale + 1, 24LL * 3600 * 1000));
    }

private:
    SteadyClock m_steady;
};
}  // namespace

int main(int argc, char** argv)
{
    static ScaledClock clock;
    UseServiceClock(&clock);
    return ServiceHostMain(argc, argv);
}
