#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "winapi/tests/support/loopback.h"
#include "net/socket_engine.h"
#include "net/sync_objects.h"
#include "winapi/kernel/synchronization.h"

TEST(WaitableTimer, FiresOnceAndIsReplacedWhenSetAgain)
{
    HANDLE timer = CreateWaitableTimerA(nullptr, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_TIMEOUT) << "not signalled before it is set";
    LARGE_INTEGER hour, now;
    hour.QuadPart = -36000000000LL;
    now.QuadPart = -1;
    SetWaitableTimer(timer, &hour, 0, nullptr, nullptr, 0);
    EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_TIMEOUT);
    SetWaitableTimer(timer, &now, 0, nullptr, nullptr, 0);
    EXPECT_EQ(WaitForSingleObject(timer, INFINITE), WAIT_OBJECT_0) << "the new due time replaced the hour";
    EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_TIMEOUT) << "one wait consumes the signal";
    CloseHandle(timer);
}

TEST(EngineLock, WakeBreaksIntoAnInfiniteWaitAndTheWorkerWaitsForTheRelease)
{
    SyncObjects sync;
    std::atomic<bool> workerWaiting{false}, otherHolds{false}, otherReleased{false};
    std::atomic<bool> workerGotItBack{false}, gotItWhileOtherHeld{false};
    std::thread worker([&] {
        EngineLock first;
        ASSERT_EQ(first.AcquireForEvents(sync), 0u);
        workerWaiting = true;
        EXPECT_EQ(WaitForSingleObject(sync.wakeTimer, INFINITE), WAIT_OBJECT_0);  // the network wait
        first.Release();
        EngineLock second;
        ASSERT_EQ(second.AcquireForEvents(sync), 0u);
        gotItWhileOtherHeld = otherHolds && !otherReleased;
        workerGotItBack = true;
    });
    ASSERT_TRUE(WaitFor([&] { return workerWaiting.load(); }));
    EngineLock other;
    ASSERT_EQ(other.AcquireWithWake(sync), 0u);
    otherHolds = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // room for a wrong hand-over to show
    EXPECT_FALSE(workerGotItBack.load());
    otherReleased = true;
    other.Release();
    worker.join();
    EXPECT_TRUE(workerGotItBack.load());
    EXPECT_FALSE(gotItWhileOtherHeld.load());
    sync.Close();
}

TEST(EngineLock, WakeWithoutAWaitingWorkerLeavesTheTimerSignalled)
{
    SyncObjects sync;
    {
        EngineLock lock;
        ASSERT_EQ(lock.AcquireWithWake(sync), 0u);
    }
    EXPECT_EQ(WaitForSingleObject(sync.wakeTimer, 0), WAIT_OBJECT_0) << "the next wait returns at once";
    EXPECT_EQ(WaitForSingleObject(sync.gateEvent, 0), WAIT_OBJECT_0) << "the gate is open again";
    sync.Close();
}

#if !defined(_WIN32)  // the tick source is the Linux layer's test seam
namespace {
DWORD g_tick = 0;
DWORD FakeTicks() { return g_tick; }
}  // namespace

TEST(EngineClock, ExtendsTheTickCounterPastItsWrap)
{
    SetTickSource(&FakeTicks);
    CSocketEngine engine;
    g_tick = 0xFFFFFFF0u;
    EXPECT_EQ(engine.GetMilliseconds(), 0xFFFFFFF0ull);
    g_tick = 0xFFFFFFFFu;
    EXPECT_EQ(engine.GetMilliseconds(), 0xFFFFFFFFull);
    g_tick = 5;
    EXPECT_EQ(engine.GetMilliseconds(), 0x100000005ull);
    g_tick = 7;
    EXPECT_EQ(engine.GetMilliseconds(), 0x100000007ull);
    SetTickSource(nullptr);
}
#endif

TEST(EngineLock, SeveralThreadsWakingTheWorkerAtOnceAllGetTheLock)
{
    SyncObjects sync;
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop) {
            EngineLock lock;
            ASSERT_EQ(lock.AcquireForEvents(sync), 0u);
            WaitForSingleObject(sync.wakeTimer, INFINITE);  // the network wait
        }
    });
    std::atomic<int> finished{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 3; ++c)
        callers.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                EngineLock lock;
                EXPECT_EQ(lock.AcquireWithWake(sync), 0u);
            }
            ++finished;
        });
    if (!WaitFor([&] { return finished.load() == 3; }, std::chrono::seconds(120))) {
        ADD_FAILURE() << "the callers and the worker deadlocked";
        std::_Exit(1);  // the blocked threads cannot be joined
    }
    for (auto& t : callers)
        t.join();
    stop = true;
    {
        EngineLock last;
        last.AcquireWithWake(sync);
    }
    worker.join();
    sync.Close();
}
