#pragma once
// Connecting again by itself when the server goes away ("Reconnect automatically"): the server last
// connected to, and when the next attempt is due. The delay starts at 1 s and doubles up to 30 s while
// attempts fail; a connection that is made starts it at 1 s again. Close Connection stops it. The worker
// reports ends and connections; the UI thread makes the attempts.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

struct ReconnectTarget {
    std::uint32_t address;  // network byte order
    int port;
};

class ReconnectSchedule {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kFirstDelaySeconds = 1;
    static constexpr int kLongestDelaySeconds = 30;

    void Enable(bool on);
    bool Enabled() const;
    // The user connected (or an attempt is made) to target; an attempt pending is superseded.
    void Connecting(const ReconnectTarget& target);
    // The worker made the connection.
    void Connected();
    // The connection ended, not by Close Connection: the delay before the next attempt (and it is
    // scheduled), or none when reconnecting is off or was stopped.
    std::optional<int> Ended(Clock::time_point now = Clock::now());
    // Close Connection: nothing more is attempted until the user connects again. True when an attempt
    // was pending.
    bool Stop();
    // The target of an attempt due now (and no longer pending), or none.
    std::optional<ReconnectTarget> TakeDue(Clock::time_point now = Clock::now());
    bool Pending() const;
    std::optional<ReconnectTarget> Target() const;

private:
    mutable std::mutex m_lock;
    bool m_enabled = false;
    bool m_stopped = true;   // nothing to reconnect to: never connected, or stopped by the user
    bool m_pending = false;
    Clock::time_point m_due{};
    int m_delay = kFirstDelaySeconds;
    std::optional<ReconnectTarget> m_target;
};
