#pragma once
// A Windows event: manual or automatic reset, pollable through an eventfd so that it can be waited on
// together with other objects. The eventfd is written only while a wait polls it: an event set and reset
// with nobody blocked (a busy connection's every receive) costs no system call.
#include <atomic>
#include <mutex>

#include "winapi/base/unique_fd.h"
#include "winapi/kernel/kernel_object.h"

class EventObject : public KernelObject {
public:
    EventObject(bool manualReset, bool initialState);
    EventObject(const EventObject&) = delete;
    EventObject& operator=(const EventObject&) = delete;

    bool Valid() const { return m_fd.Valid(); }
    void Set();
    void Reset();

    Acquisition TryAcquire() override;
    void AddWakeDescriptors(std::vector<pollfd>& fds) override;
    void EndWake() override;

private:
    const bool m_manualReset;
    std::atomic<bool> m_set;
    UniqueFd m_fd;
    std::mutex m_lock;
    int m_waiters = 0;            // blocking waits that poll m_fd now
    bool m_fdSignalled = false;   // m_fd's counter is not zero
};

// Sets (or resets) the event behind the handle when it is a T; false with ERROR_INVALID_HANDLE
// otherwise.
template <class T = EventObject>
BOOL ChangeEvent(HANDLE handle, bool set)
{
    std::shared_ptr<T> event = ObjectOf<T>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (set)
        event->Set();
    else
        event->Reset();
    return 1;
}
