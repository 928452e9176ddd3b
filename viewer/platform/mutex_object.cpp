#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sync_primitives.h"

namespace {
// A Windows mutex: owned by one thread, which may take it again (counted), released by its owner.
class MutexObject : public KernelObject {
public:
    explicit MutexObject(bool owned)
    {
        if (owned) {
            m_owner = std::this_thread::get_id();
            m_count = 1;
        }
    }
    bool IsSignalled() override
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_count == 0 || m_owner == std::this_thread::get_id();
    }
    void OnWaitSatisfied() override { TryTake(); }
    void AddWakeDescriptors(std::vector<pollfd>&) override {}
    DWORD Wait(DWORD timeoutMs) override
    {
        std::unique_lock<std::mutex> hold(m_lock);
        auto free = [&] { return m_count == 0 || m_owner == std::this_thread::get_id(); };
        if (timeoutMs == INFINITE)
            m_released.wait(hold, free);
        else if (!m_released.wait_for(hold, std::chrono::milliseconds(timeoutMs), free))
            return WAIT_TIMEOUT;
        m_owner = std::this_thread::get_id();
        ++m_count;
        return WAIT_OBJECT_0;
    }
    bool Release()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_count == 0 || m_owner != std::this_thread::get_id())
                return false;
            if (--m_count > 0)
                return true;
            m_owner = {};
        }
        m_released.notify_one();
        return true;
    }

private:
    void TryTake()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_owner = std::this_thread::get_id();
        ++m_count;
    }
    std::mutex m_lock;
    std::condition_variable m_released;
    std::thread::id m_owner;
    unsigned m_count = 0;
};
}  // namespace

HANDLE CreateMutexA(void*, BOOL initialOwner, const char*) { return new MutexObject(initialOwner != 0); }

BOOL ReleaseMutex(HANDLE mutex)
{
    auto* m = dynamic_cast<MutexObject*>(mutex);
    if (m == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!m->Release()) {
        SetLastError(ERROR_NOT_OWNER);
        return 0;
    }
    return 1;
}
