#include "winapi/kernel/event_object.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "winapi/errors/errors.h"
#include "winapi/kernel/synchronization.h"

EventObject::EventObject(bool manualReset, bool initialState)
    : m_manualReset(manualReset), m_set(initialState), m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

namespace {
void SignalFd(int fd, bool& signalled)
{
    if (signalled)
        return;
    std::uint64_t one = 1;
    (void)!write(fd, &one, sizeof one);
    signalled = true;
}

void ClearFd(int fd, bool& signalled)
{
    if (!signalled)
        return;
    std::uint64_t drained;
    (void)!read(fd, &drained, sizeof drained);
    signalled = false;
}
}  // namespace

void EventObject::Set()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_set.exchange(true))
        return;
    if (m_waiters > 0)
        SignalFd(m_fd.Get(), m_fdSignalled);
}

void EventObject::Reset()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_set.store(false);
    ClearFd(m_fd.Get(), m_fdSignalled);
}

KernelObject::Acquisition EventObject::TryAcquire()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_set.load())
        return Acquisition::kNone;
    if (!m_manualReset) {
        m_set.store(false);
        ClearFd(m_fd.Get(), m_fdSignalled);
    }
    return Acquisition::kAcquired;
}

void EventObject::AddWakeDescriptors(std::vector<pollfd>& fds)
{
    {
        // Set before the wait began (after its last look): the poll must see it at once.
        std::lock_guard<std::mutex> hold(m_lock);
        ++m_waiters;
        if (m_set.load())
            SignalFd(m_fd.Get(), m_fdSignalled);
    }
    fds.push_back({m_fd.Get(), POLLIN, 0});
}

void EventObject::EndWake()
{
    std::lock_guard<std::mutex> hold(m_lock);
    --m_waiters;
}

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char*)
{
    return OpenNewObject<EventObject>(manualReset != 0, initialState != 0);
}

BOOL SetEvent(HANDLE event) { return ChangeEvent(event, true); }

BOOL ResetEvent(HANDLE event) { return ChangeEvent(event, false); }
