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
    // What became of the file since the last read: the name now names another file than the one open
    // (renamed away and created again) or none; or the open file is still at its name but was cut shorter
    // than what was read (copytruncate, `> file`).
    enum class Change { kNone, kReplaced, kCut };
    Change WhatChanged();
    // Reading starts again at the file's start (after a cut).
    void Rewind() { m_offset = 0; }
    // A handle signalled when the open file is written or cut, re-armed with FindNextChangeNotification
    // and closed with FindCloseChangeNotification; INVALID_HANDLE_VALUE with the last error when it
    // cannot be had. On Linux it is the file's own (neighbours' writes do not wake it); Windows can only
    // watch the file's folder for writes.
    HANDLE WatchWrites() const;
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
