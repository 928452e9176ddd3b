#include "platform/event_object.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/sync_primitives.h"

EventObject::EventObject(bool manualReset, bool initialState)
    : m_manualReset(manualReset), m_set(initialState), m_fd(eventfd(initialState ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

EventObject::~EventObject()
{
    if (m_fd >= 0)
        close(m_fd);
}

void EventObject::Set()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_set.exchange(true))
        return;
    std::uint64_t one = 1;
    (void)!write(m_fd, &one, sizeof one);
}

void EventObject::Reset()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_set.store(false);
    std::uint64_t drained;
    (void)!read(m_fd, &drained, sizeof drained);
}

KernelObject::Acquisition EventObject::TryAcquire()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_set.load())
        return Acquisition::kNone;
    if (!m_manualReset) {
        m_set.store(false);
        std::uint64_t drained;
        (void)!read(m_fd, &drained, sizeof drained);
    }
    return Acquisition::kAcquired;
}

void EventObject::AddWakeDescriptors(std::vector<pollfd>& fds) { fds.push_back({m_fd, POLLIN, 0}); }

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char*)
{
    auto* event = new EventObject(manualReset != 0, initialState != 0);
    if (!event->Valid()) {
        delete event;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return event;
}

BOOL SetEvent(HANDLE event)
{
    auto* e = dynamic_cast<EventObject*>(event);
    if (e == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    e->Set();
    return 1;
}

BOOL ResetEvent(HANDLE event)
{
    auto* e = dynamic_cast<EventObject*>(event);
    if (e == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    e->Reset();
    return 1;
}
