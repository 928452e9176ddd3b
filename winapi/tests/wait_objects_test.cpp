// The wait for the first of many objects, past the 64 objects one Windows wait can take.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "winapi/errors/errors.h"
#include "winapi/process/process.h"
#include "winapi/kernel/synchronization.h"
#include "winapi/kernel/wait_objects.h"

namespace {
class Events {
public:
    explicit Events(size_t count, BOOL manualReset = 1)
    {
        for (size_t i = 0; i < count; ++i)
            m_handles.push_back(CreateEventA(nullptr, manualReset, 0, nullptr));
    }
    ~Events()
    {
        for (HANDLE h : m_handles)
            CloseHandle(h);
    }
    const std::vector<HANDLE>& handles() const { return m_handles; }
    void Set(size_t i) { SetEvent(m_handles[i]); }

private:
    std::vector<HANDLE> m_handles;
};
}  // namespace

TEST(WaitForAnyObject, ReportsTheLowestSignalledObjectAmongMany)
{
    struct Case {
        size_t count;
        std::vector<size_t> set;
        DWORD expected;
    } cases[] = {
        {3, {}, WAIT_TIMEOUT},
        {3, {2}, WAIT_OBJECT_0 + 2},
        {64, {63}, WAIT_OBJECT_0 + 63},
        {65, {64}, WAIT_OBJECT_0 + 64},
        {130, {}, WAIT_TIMEOUT},
        {130, {129}, WAIT_OBJECT_0 + 129},
        {130, {100, 3}, WAIT_OBJECT_0 + 3},
        {130, {70, 126}, WAIT_OBJECT_0 + 70},
        {130, {0, 129}, WAIT_OBJECT_0},
    };
    for (const Case& c : cases) {
        Events events(c.count);
        for (size_t i : c.set)
            events.Set(i);
        EXPECT_EQ(WaitForAnyObject(static_cast<DWORD>(c.count), events.handles().data(), 50), c.expected)
            << c.count << " objects";
    }
}

TEST(WaitForAnyObject, WakesWhenAnObjectBeyondTheFirstGroupIsSetLater)
{
    Events events(200);
    HANDLE late = events.handles()[150];
    DWORD result = WAIT_FAILED;
    std::thread waiter([&] { result = WaitForAnyObject(200, events.handles().data(), INFINITE); });
    SetEvent(late);
    waiter.join();
    EXPECT_EQ(result, WAIT_OBJECT_0 + 150);
}

TEST(WaitForAnyObject, EverySignalOfAnAutoResetEventIsReportedInTurn)
{
    for (size_t count : {70, 130}) {
        Events events(count, 0);
        const std::vector<size_t> set = count == 70 ? std::vector<size_t>{66, 5} : std::vector<size_t>{129, 70, 10, 64};
        for (size_t i : set)
            events.Set(i);
        std::vector<DWORD> reported;
        for (DWORD rc; (rc = WaitForAnyObject(static_cast<DWORD>(count), events.handles().data(), 50)) != WAIT_TIMEOUT &&
                       reported.size() < 10;)
            reported.push_back(rc - WAIT_OBJECT_0);
        std::vector<DWORD> expected(set.begin(), set.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(reported, expected) << count << " objects";
    }
}

TEST(WaitForMultipleObjects, TakesAtMost64ObjectsAndFailsOnAHandleThatIsNotOpen)
{
    Events events(65);
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(65, events.handles().data(), FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "past the limit";
    EXPECT_EQ(WaitForMultipleObjects(64, events.handles().data(), FALSE, 0), WAIT_TIMEOUT);

    HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    ASSERT_NE(closed, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
#if !defined(_WIN32)
    // The layer never gives a closed handle's value out again (Windows may).
    Events later(3, 1);
    for (HANDLE h : later.handles())
        EXPECT_NE(h, closed);
#endif
    std::vector<HANDLE> refused = {nullptr, closed};
#if !defined(_WIN32)
    refused.push_back(INVALID_HANDLE_VALUE);  // on Windows the calling process's own handle
#endif
    for (HANDLE h : refused) {
        const HANDLE pair[] = {events.handles()[0], h};
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_FAILED) << h;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << h;
        EXPECT_FALSE(SetEvent(h)) << h;
        EXPECT_FALSE(CloseHandle(h)) << h;
    }
}
