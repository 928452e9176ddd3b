#pragma once
// A file of the program's own, without a name (no other program finds it, and it goes when the program
// ends, however it ends), that grows at its end and is read back through mappings of its ranges: what a
// store keeps on disk instead of in memory. Only its owner writes it and nothing cuts it, so its mappings
// need no guard against a file cut shorter.
#include <cstddef>
#include <cstdint>
#include <string>

#include "winapi/base/win_types.h"
#include "winapi/files/file_mapping.h"
#if defined(_WIN32)
#include "winapi/base/handle.h"
#else
#include "winapi/base/unique_fd.h"
#endif

class SpoolFile {
public:
    // A new empty file in folder (made, for the user alone, when missing), readable and writable by the
    // user alone. 0 or the failure's code.
    DWORD Create(const std::string& folder);
    bool IsOpen() const;
    std::uint64_t Size() const { return m_size; }
    // Writes all of [data, data + size) at the end. On a failure (a full disk, say) the file is as it was
    // before the call, and the code is returned.
    DWORD Append(const char* data, std::size_t size);
    // Maps [offset, offset + length) of what was written, for reading; offset is a multiple of the
    // system's allocation granularity (64 KB covers every system).
    DWORD Map(std::uint64_t offset, std::size_t length, FileMapping& mapping) const;
    // The file cut back to size bytes (no more than it holds); no mapping may reach past that.
    DWORD CutTo(std::uint64_t size);

private:
#if defined(_WIN32)
    UniqueHandle m_file;
#else
    UniqueFd m_fd;
#endif
    std::uint64_t m_size = 0;
};
