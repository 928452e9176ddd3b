#pragma once
// The network worker's thread: at most one runs; it says when its loop has ended, so that the window
// can wait for it while still serving the calls the worker makes to it.
#include <atomic>
#include <functional>
#include <thread>

class NetworkThread {
public:
    NetworkThread() = default;
    ~NetworkThread() { Join(); }
    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

    // Starts body on a new thread; false when a worker still runs or no thread can be made.
    bool Start(std::function<void()> body);
    // Whether a worker's loop is still running (it may still be waiting for a window call).
    bool Running() const { return m_running.load(); }
    // Waits for an ended worker's thread; call only once Running() is false, or from a thread that
    // the worker never waits for.
    void Join();

private:
    std::thread m_thread;
    std::atomic<bool> m_running{false};
};
