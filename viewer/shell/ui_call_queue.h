#pragma once
// Calls that another thread needs carried out on the UI thread, waiting until they ran (what a
// Windows SendMessage across threads does). The UI thread runs them on its timer ticks, when woken
// (a window may post itself a message for it) and while it waits for the worker, so neither thread can
// block the other for good. Plain mutex and condition variable, so that thread checkers see every
// hand-over.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class UiCallQueue {
public:
    explicit UiCallQueue(std::thread::id uiThread, std::function<void()> wake = {})
        : m_uiThread(uiThread), m_wake(std::move(wake))
    {
    }

    // Runs call on the UI thread and returns once it has run (at once when called there).
    void RunAndWait(const std::function<void()>& call)
    {
        if (std::this_thread::get_id() == m_uiThread) {
            call();
            return;
        }
        bool done = false;
        std::unique_lock<std::mutex> hold(m_lock);
        m_calls.push_back({&call, &done});
        if (m_wake) {
            hold.unlock();
            m_wake();
            hold.lock();
        }
        m_ran.wait(hold, [&] { return done; });
    }

    // On the UI thread: runs every call waiting.
    void RunPending()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        while (!m_calls.empty()) {
            Call next = m_calls.front();
            m_calls.pop_front();
            hold.unlock();
            (*next.call)();
            hold.lock();
            *next.done = true;
            m_ran.notify_all();
        }
    }

private:
    struct Call {
        const std::function<void()>* call;
        bool* done;
    };
    const std::thread::id m_uiThread;
    const std::function<void()> m_wake;
    std::mutex m_lock;
    std::condition_variable m_ran;
    std::deque<Call> m_calls;
};
