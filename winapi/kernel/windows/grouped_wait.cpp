#include "winapi/kernel/wait_objects.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "winapi/base/handle.h"
#include "winapi/errors/errors.h"
#include "winapi/kernel/synchronization.h"

namespace {
// Each group thread waits on its handles and the shared cancel event, which takes one of the 64 places.
constexpr DWORD kGroupSize = MAXIMUM_WAIT_OBJECTS - 1;

struct Group {
    const HANDLE* handles;
    DWORD count;
    DWORD result = WAIT_TIMEOUT;
    DWORD error = ERROR_SUCCESS;
};
}  // namespace

DWORD WaitForAnyObject(DWORD count, const HANDLE* handles, DWORD timeoutMs)
{
    if (count <= MAXIMUM_WAIT_OBJECTS)
        return WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
    UniqueHandle cancel(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!cancel.Valid() || !done.Valid())
        return WAIT_FAILED;
    std::vector<Group> groups;
    for (DWORD first = 0; first < count; first += kGroupSize)
        groups.push_back(Group{handles + first, std::min(kGroupSize, count - first)});
    std::vector<std::thread> waiters;
    for (Group& g : groups) {
        waiters.emplace_back([&g, &cancel, &done] {
            std::vector<HANDLE> own(g.handles, g.handles + g.count);
            own.push_back(cancel.Get());
            DWORD rc = WaitForMultipleObjects(static_cast<DWORD>(own.size()), own.data(), FALSE, INFINITE);
            g.result = rc;
            g.error = rc == WAIT_FAILED ? GetLastError() : ERROR_SUCCESS;
            if (rc != WAIT_OBJECT_0 + g.count)
                SetEvent(done.Get());
        });
    }
    WaitForSingleObject(done.Get(), timeoutMs);
    SetEvent(cancel.Get());
    for (std::thread& t : waiters)
        t.join();
    // The lowest signalled object, as one wait over all of them would report it.
    DWORD reported = WAIT_TIMEOUT;
    for (size_t i = 0; i < groups.size() && reported == WAIT_TIMEOUT; ++i) {
        const Group& g = groups[i];
        if (g.result == WAIT_FAILED) {
            SetLastError(g.error);
            reported = WAIT_FAILED;
        } else if (g.result < WAIT_OBJECT_0 + g.count) {
            reported = static_cast<DWORD>(WAIT_OBJECT_0 + i * kGroupSize + g.result);
        }
    }
    // Another group's wait may have taken an auto-reset event's signal as well: it is given back, so
    // that the next wait reports it. Setting a process or a set manual-reset event changes nothing
    // (the call fails on a process), and semaphores and mutexes are not waited on in groups.
    for (const Group& g : groups) {
        if (g.result < WAIT_OBJECT_0 + g.count && (reported == WAIT_FAILED || reported == WAIT_TIMEOUT ||
                                                   g.handles + g.result != handles + (reported - WAIT_OBJECT_0)))
            SetEvent(g.handles[g.result]);
    }
    return reported;
}
