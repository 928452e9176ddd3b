#pragma once
// The first bytes of an open file mapped into memory for reading: what the system's page cache holds is read
// in place, never copied, so a file far larger than what a copy could fit opens at once. The mapping reads
// the file as it is now: a writer that rewrites bytes in place is seen. A writer that cuts the file shorter
// makes what was cut away read as zero bytes (on Linux, where the program would otherwise be ended by SIGBUS;
// Windows refuses to cut a file that is mapped).
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "winapi/base/win_types.h"

class FileMapping {
public:
    FileMapping() = default;
    ~FileMapping() { Unmap(); }
    FileMapping(FileMapping&& other) noexcept { *this = std::move(other); }
    FileMapping& operator=(FileMapping&& other) noexcept
    {
        if (this != &other) {
            Unmap();
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
            m_guarded = other.m_guarded;
            m_device = other.m_device;
            m_number = other.m_number;
        }
        return *this;
    }
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

#if defined(_WIN32)
    using NativeFile = void*;  // a HANDLE
#else
    using NativeFile = int;
#endif
    // Maps [0, length) of file (which stays the caller's). 0 or the failure's code; a length of 0 maps
    // nothing and succeeds.
    DWORD Map(NativeFile file, std::uint64_t length);
    // Maps [offset, offset + length) of a file that only this program writes and nothing cuts shorter,
    // without the guard: offset is a multiple of the allocation granularity (64 KB on every system).
    DWORD MapOwnRange(NativeFile file, std::uint64_t offset, std::size_t length);
    void Unmap();

    const char* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    // Whether path names the file that is mapped (through any link or other name of it).
    bool IsFileAt(const std::string& path) const;

private:
    const char* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_guarded = false;
    std::uint64_t m_device = 0;  // which file: its device (or volume) and number on it
    std::uint64_t m_number = 0;
};
