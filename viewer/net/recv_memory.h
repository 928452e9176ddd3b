#pragma once
// A growable block of bytes: a connection's received data.
#include <cstdint>
#include <memory>

class RecvMemory {
public:
    RecvMemory() = default;
    explicit RecvMemory(std::uint32_t capacity) { Init(capacity); }

    // Allocates capacity bytes; the content becomes empty. False when the memory cannot be had.
    bool Init(std::uint32_t capacity);
    // Adds length bytes at the end, growing to twice the capacity or to what is needed if that is more.
    // False (and nothing changed) when the size would pass 32 bits or the memory cannot be had.
    bool Append(const void* source, std::uint32_t length);
    // Room for length more bytes at the end, grown as Append grows; null when it cannot be had. The
    // bytes written there count once Extend says how many: a receive goes straight into the memory.
    std::uint8_t* GetAppendSpace(std::uint32_t length);
    void Extend(std::uint32_t length);
    // Drops count bytes from the front (all of them for a count beyond the size); the capacity stays.
    void RemoveFront(std::uint32_t count);

    const std::uint8_t* GetData() const { return m_data.get(); }
    std::uint8_t* GetData() { return m_data.get(); }
    std::uint32_t GetSize() const { return m_size; }
    std::uint32_t GetCapacity() const { return m_capacity; }

private:
    bool Grow(std::uint64_t needed);

    std::unique_ptr<std::uint8_t[]> m_data;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_size = 0;
};
