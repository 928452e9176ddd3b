// The wait for the first of many objects, past the 64 objects one Windows wait can take.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/wait_objects.h"

namespace {
class Events {
public:
    explicit Events(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            m_handles.push_back(CreateEventA(nullptr, 1, 0, nullptr));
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
