#pragma once
// A log file read as it grows, as `tail -F` reads one: opened for reading only, sharing it with its
// writer (who may rename or remove it meanwhile), read from where the last read ended, and told apart
// from a new file created at its name after it was renamed away.
#include <cstdint>
#include <string>

#include "winapi/base/win_types.h"
#include "winapi/files/file_mapping.h"
#if defined(_WIN32)
#include "winapi/base/handle.h"
#else
#include "winapi/base/unique_fd.h"
#endif

class FollowedFile {
public:
    // Opens path for reading from its start. 0 or the failure's code.
    DWORD Open(const std::string& path);
    void Close();
    bool IsOpen() const;
    // Reads what the file holds past the last read into buffer, at most size bytes (got: how many). 0
    // or the code.
    DWORD Read(char* buffer, std::size_t size, std::size_t& got);
    // The same, appended to out.
    DWORD ReadMore(std::string& out, std::size_t limit)
    {
        const std::size_t start = out.size();
        out.resize(start + limit);
        std::size_t got = 0;
        const DWORD rc = Read(out.data() + start, limit, got);
        out.resize(start + got);
        return rc;
    }
    // The file's size now. 0 or the code.
    DWORD Size(std::uint64_t& size) const;
    // Maps the file's first length bytes (see FileMapping); where reading goes on is not changed.
    DWORD MapStart(std::uint64_t length, FileMapping& mapping) const;
    // Reading goes on bytes further (past what was mapped, say).
    void Skip(std::uint64_t bytes) { m_offset += bytes; }
    // Whether the name now names another file than the one open (renamed away and created again), or
    // none. A file cut shorter than what was read counts as another file too.
    bool Replaced();
    const std::string& Path() const { return m_path; }
    std::uint64_t Offset() const { return m_offset; }

private:
    std::string m_path;
    std::uint64_t m_offset = 0;
#if defined(_WIN32)
    UniqueHandle m_file;
#else
    UniqueFd m_fd;
#endif
};
