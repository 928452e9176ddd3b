// The Windows objects' wait rules: one signal releases one waiter; mutexes are owned, abandoned by a
// thread that ends while owning them, and wake a wait on several objects when released.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "winapi/tests/support/loopback.h"
#include "winapi/kernel/synchronization.h"

TEST(KernelObjects, OneSignalOfAnAutoResetEventReleasesOneWaiter)
{
    HANDLE event = CreateEventA(nullptr, 0, 0, nullptr);
    std::atomic<int> released{0};
    std::atomic<bool> stop{false};
    std::atomic<int> ended{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            while (!stop) {
                if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0 && !stop)
                    ++released;
            }
            ++ended;
        });
    constexpr int kSignals = 300;
    for (int k = 1; k <= kSignals; ++k) {
        SetEvent(event);
        ASSERT_TRUE(WaitFor([&] { return released.load() >= k; }));
        ASSERT_EQ(released.load(), k) << "one signal released two waiters";
    }
    stop = true;
    for (int i = 1; i <= static_cast<int>(waiters.size()); ++i) {
        SetEvent(event);
        // One waiter ends before the next signal, which would otherwise be merged with this one.
        ASSERT_TRUE(WaitFor([&] { return ended.load() >= i; }));
    }
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released.load(), kSignals);
    CloseHandle(event);
}

TEST(KernelObjects, AMutexWhoseOwnerEndsIsAbandonedToTheNextWaiter)
{
    HANDLE mutex = CreateMutexA(nullptr, 0, nullptr);
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); }).join();
    EXPECT_EQ(WaitForSingleObject(mutex, 10000), WAIT_ABANDONED_0) << "not left owned for ever";
    EXPECT_TRUE(ReleaseMutex(mutex)) << "the waiter owns it now";
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0) << "abandoned only once";
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(mutex);
}

TEST(KernelObjects, ReleasingAMutexWakesAWaitOnSeveralObjects)
{
    HANDLE mutex = CreateMutexA(nullptr, 0, nullptr);
    HANDLE event = CreateEventA(nullptr, 1, 0, nullptr);
    std::atomic<bool> owned{false}, release{false};
    std::thread owner([&] {
        WaitForSingleObject(mutex, INFINITE);
        owned = true;
        WaitFor([&] { return release.load(); });
        ReleaseMutex(mutex);
    });
    ASSERT_TRUE(WaitFor([&] { return owned.load(); }));
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the wait below block first
        release = true;
    });
    HANDLE both[] = {event, mutex};
    EXPECT_EQ(WaitForAnyObject(2, both, 20000), WAIT_OBJECT_0 + 1);
    owner.join();
    releaser.join();
    EXPECT_TRUE(ReleaseMutex(mutex));
    CloseHandle(event);
    CloseHandle(mutex);
}
