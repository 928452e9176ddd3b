#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "winapi/base/unique_fd.h"
#include "winapi/kernel/kernel_object.h"
#include "winapi/kernel/synchronization.h"

namespace {
// The shared part of a Windows mutex, kept alive by the handle and by its owner's thread record.
struct MutexState {
    MutexState() : freeFd(eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    // With lock held: the mutex is free again, and a wait that polls freeFd wakes.
    void BecomeFree()
    {
        owner = {};
        count = 0;
        std::uint64_t one = 1;
        (void)!write(freeFd.Get(), &one, sizeof one);
    }

    std::mutex lock;
    std::thread::id owner;
    unsigned count = 0;
    bool abandoned = false;
    UniqueFd freeFd;  // readable while nobody owns the mutex
};

// The mutexes a thread owns; when the thread ends, the ones it still owns are abandoned, so that the
// next waiter gets WAIT_ABANDONED instead of waiting for ever.
class OwnedMutexes {
public:
    ~OwnedMutexes()
    {
        const std::thread::id me = std::this_thread::get_id();
        for (auto& weak : m_owned)
            if (auto state = weak.lock()) {
                std::lock_guard<std::mutex> hold(state->lock);
                if (state->owner == me) {
                    state->abandoned = true;
                    state->BecomeFree();
                }
            }
    }
    void Add(const std::shared_ptr<MutexState>& state) { m_owned.push_back(state); }
    void Remove(const MutexState* state)
    {
        m_owned.erase(std::remove_if(m_owned.begin(), m_owned.end(),
                                     [&](const std::weak_ptr<MutexState>& w) {
                                         auto s = w.lock();
                                         return !s || s.get() == state;
                                     }),
                      m_owned.end());
    }

private:
    std::vector<std::weak_ptr<MutexState>> m_owned;
};

OwnedMutexes& ThisThreadsMutexes()
{
    thread_local OwnedMutexes owned;
    return owned;
}

// A Windows mutex: owned by one thread, which may take it again (counted), released by its owner.
class MutexObject : public KernelObject {
public:
    explicit MutexObject(bool owned) : m_state(std::make_shared<MutexState>())
    {
        if (owned)
            TryAcquire();
    }
    bool Valid() const { return m_state->freeFd.Valid(); }

    Acquisition TryAcquire() override
    {
        MutexState& s = *m_state;
        std::lock_guard<std::mutex> hold(s.lock);
        const std::thread::id me = std::this_thread::get_id();
        if (s.count > 0 && s.owner != me)
            return Acquisition::kNone;
        if (s.count++ > 0)
            return Acquisition::kAcquired;
        s.owner = me;
        std::uint64_t drained;
        (void)!read(s.freeFd.Get(), &drained, sizeof drained);
        ThisThreadsMutexes().Add(m_state);
        const bool abandoned = s.abandoned;
        s.abandoned = false;
        return abandoned ? Acquisition::kAbandoned : Acquisition::kAcquired;
    }
    void AddWakeDescriptors(std::vector<pollfd>& fds) override { fds.push_back({m_state->freeFd.Get(), POLLIN, 0}); }

    bool Release()
    {
        MutexState& s = *m_state;
        {
            std::lock_guard<std::mutex> hold(s.lock);
            if (s.count == 0 || s.owner != std::this_thread::get_id())
                return false;
            if (--s.count > 0)
                return true;
            s.BecomeFree();
        }
        ThisThreadsMutexes().Remove(m_state.get());
        return true;
    }

private:
    std::shared_ptr<MutexState> m_state;
};
}  // namespace

HANDLE CreateMutexA(void*, BOOL initialOwner, const char*)
{
    return OpenNewObject<MutexObject>(initialOwner != 0);
}

BOOL ReleaseMutex(HANDLE mutex)
{
    std::shared_ptr<MutexObject> m = ObjectOf<MutexObject>(mutex);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!m->Release()) {
        SetLastError(ERROR_NOT_OWNER);
        return 0;
    }
    return 1;
}
