#include "winapi/kernel/wait_objects.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <map>
#include <vector>

#include "winapi/errors/errors.h"
#include "winapi/process/process.h"
#include "winapi/kernel/process_objects.h"
#include "winapi/base/unique_fd.h"

namespace {
// Readable while set: the eventfd's counter is the state.
struct EventObject {
    UniqueFd fd;
    bool manualReset = false;
};

std::mutex g_eventsLock;
std::map<HANDLE, std::shared_ptr<EventObject>> g_events;

// The event behind a handle, kept alive for the caller's wait even if the handle is closed meanwhile.
std::shared_ptr<EventObject> EventOf(HANDLE handle)
{
    std::lock_guard<std::mutex> hold(g_eventsLock);
    auto it = g_events.find(handle);
    return it == g_events.end() ? nullptr : it->second;
}

// Consumes a set auto-reset event; false when another waiter took it first.
bool TakeEvent(EventObject& e)
{
    if (e.manualReset)
        return true;
    std::uint64_t value = 0;
    return read(e.fd.Get(), &value, sizeof value) == sizeof value;
}
}  // namespace

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char*)
{
    UniqueFd fd(eventfd(initialState ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!fd.Valid()) {
        SetLastError(WinErrorFromErrno(errno));
        return nullptr;
    }
    auto e = std::make_shared<EventObject>(EventObject{std::move(fd), manualReset != 0});
    std::lock_guard<std::mutex> hold(g_eventsLock);
    g_events[e.get()] = e;
    return e.get();
}

BOOL SetEvent(HANDLE handle)
{
    std::shared_ptr<EventObject> e = EventOf(handle);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // The counter only needs to be non-zero: write 1 only when it is 0, so a set event stays one set.
    pollfd p{e->fd.Get(), POLLIN, 0};
    if (poll(&p, 1, 0) == 0) {
        const std::uint64_t one = 1;
        if (write(e->fd.Get(), &one, sizeof one) != sizeof one)
            return 0;
    }
    return 1;
}

bool CloseEventHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> hold(g_eventsLock);
    return g_events.erase(handle) > 0;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs)
{
    if (waitAll || count == 0 || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<pollfd> fds(count);
    std::vector<std::shared_ptr<const void>> keep(count);
    std::vector<EventObject*> events(count, nullptr);
    for (DWORD i = 0; i < count; ++i) {
        int fd = -1;
        if (auto e = EventOf(handles[i])) {
            events[i] = e.get();
            fd = e->fd.Get();
            keep[i] = std::move(e);
        } else if (auto p = ProcessPollFd(handles[i], fd)) {
            keep[i] = std::move(p);
        } else {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        fds[i] = {fd, POLLIN, 0};
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs == INFINITE ? 0 : timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs != INFINITE) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = static_cast<int>(std::clamp<long long>(left, 0, 0x7FFFFFFF));
        }
        int rc = poll(fds.data(), fds.size(), wait);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0) {
            SetLastError(WinErrorFromErrno(errno));
            return WAIT_FAILED;
        }
        if (rc == 0)
            return WAIT_TIMEOUT;
        for (DWORD i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (events[i] == nullptr || TakeEvent(*events[i]))
                return WAIT_OBJECT_0 + i;
        }
    }
}
