#pragma once
// The objects behind the layer's handles (events, mutexes, timers, processes, Winsock events) and the
// one table of open handles. A handle names its object only while it is open: a null, closed or
// foreign handle finds nothing, and a closed handle's value is never given out again.
#include <poll.h>

#include <memory>
#include <vector>

#include "winapi/base/win_types.h"
#include "winapi/errors/errors.h"

class KernelObject {
public:
    enum class Acquisition { kNone, kAcquired, kAbandoned };

    virtual ~KernelObject() = default;
    // Satisfies a wait on the object if it is signalled now, as one step, so that one signal releases
    // one waiter: an auto-reset object resets itself, a mutex becomes the caller's (kAbandoned when its
    // last owner ended without releasing it). A Winsock event first brings its sockets' events up to date.
    virtual Acquisition TryAcquire() = 0;
    // Descriptors whose readiness can make the object signalled, for a blocking wait on several objects;
    // EndWake follows once that wait is over.
    virtual void AddWakeDescriptors(std::vector<pollfd>& fds) = 0;
    virtual void EndWake() {}
};

// A new handle to the object; null with ERROR_NOT_ENOUGH_MEMORY when none can be made.
HANDLE OpenHandle(std::shared_ptr<KernelObject> object);

// A handle to a new T made from args; null with ERROR_NOT_ENOUGH_MEMORY when its descriptors could not
// be made (T::Valid() false).
template <class T, class... Args>
HANDLE OpenNewObject(Args&&... args)
{
    auto object = std::make_shared<T>(std::forward<Args>(args)...);
    if (!object->Valid()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return OpenHandle(std::move(object));
}

// The object behind an open handle, or null. The object lives as long as the pointer, even when the
// handle is closed meanwhile.
std::shared_ptr<KernelObject> ObjectOf(HANDLE handle);
template <class T>
std::shared_ptr<T> ObjectOf(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(ObjectOf(handle));
}

// The objects behind several handles at once; false when one of them is not an open handle.
bool ObjectsOf(DWORD count, const HANDLE* handles, std::vector<std::shared_ptr<KernelObject>>& objects);

// Closes the handle when its object is a T; false (the handle left open) otherwise.
bool CloseHandleOfKind(HANDLE handle, bool (*isKind)(const KernelObject&));
template <class T>
bool CloseHandleOf(HANDLE handle)
{
    return CloseHandleOfKind(handle, [](const KernelObject& o) { return dynamic_cast<const T*>(&o) != nullptr; });
}
