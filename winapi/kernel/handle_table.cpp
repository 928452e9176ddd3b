#include "winapi/kernel/kernel_object.h"

#include <cstdint>
#include <mutex>

#include "winapi/errors/errors.h"

namespace {
// A handle is its slot's index and the slot's generation, so that a closed handle's value stays dead
// when the slot is used again; the low two bits are zero, as Windows's handles' are.
struct Slot {
    std::shared_ptr<KernelObject> object;
    std::uint32_t generation = 0;
};

std::mutex g_lock;
std::vector<Slot> g_slots;
std::vector<std::uint32_t> g_free;

HANDLE HandleFor(std::uint32_t index, std::uint32_t generation)
{
    return reinterpret_cast<HANDLE>((static_cast<std::uintptr_t>(generation) << 32 | (index + 1)) << 2);
}

// With g_lock held: the slot an open handle names, or null.
Slot* SlotOf(HANDLE handle)
{
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if ((value & 3) != 0)
        return nullptr;
    const std::uint64_t index = ((value >> 2) & 0xFFFFFFFF) - 1;
    const auto generation = static_cast<std::uint32_t>(value >> 34);
    if (index >= g_slots.size() || g_slots[index].generation != generation || !g_slots[index].object)
        return nullptr;
    return &g_slots[index];
}
}  // namespace

HANDLE OpenHandle(std::shared_ptr<KernelObject> object)
{
    if (!object) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(g_lock);
    std::uint32_t index;
    if (!g_free.empty()) {
        index = g_free.back();
        g_free.pop_back();
    } else if (g_slots.size() < 0x3FFFFFFF) {
        index = static_cast<std::uint32_t>(g_slots.size());
        g_slots.emplace_back();
    } else {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Slot& slot = g_slots[index];
    slot.object = std::move(object);
    return HandleFor(index, slot.generation);
}

std::shared_ptr<KernelObject> ObjectOf(HANDLE handle)
{
    std::lock_guard<std::mutex> hold(g_lock);
    Slot* slot = SlotOf(handle);
    return slot ? slot->object : nullptr;
}

bool ObjectsOf(DWORD count, const HANDLE* handles, std::vector<std::shared_ptr<KernelObject>>& objects)
{
    objects.resize(count);
    std::lock_guard<std::mutex> hold(g_lock);
    for (DWORD i = 0; i < count; ++i) {
        Slot* slot = SlotOf(handles[i]);
        if (slot == nullptr)
            return false;
        objects[i] = slot->object;
    }
    return true;
}

bool CloseHandleOfKind(HANDLE handle, bool (*isKind)(const KernelObject&))
{
    std::shared_ptr<KernelObject> closed;  // released after the lock: its destructor may take others
    std::lock_guard<std::mutex> hold(g_lock);
    Slot* slot = SlotOf(handle);
    if (slot == nullptr || (isKind != nullptr && !isKind(*slot->object)))
        return false;
    closed = std::move(slot->object);
    // A slot whose generations are used up is retired rather than given a value seen before.
    if (++slot->generation != 0x3FFFFFFF)
        g_free.push_back(static_cast<std::uint32_t>(slot - g_slots.data()));
    return true;
}

BOOL CloseHandle(HANDLE handle)
{
    if (!CloseHandleOfKind(handle, nullptr)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return 1;
}
