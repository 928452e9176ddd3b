#pragma once
// A file that captured output is appended to. The name is opened as it is, never through a link at
// it: whoever controls the file's folder (the service's account, a supervised program) cannot make the
// service write through a link planted there, nor through a second name of another file.
#include <cstdint>
#include <string>

#include "winapi/base/win_types.h"
#if defined(_WIN32)
#include "winapi/base/handle.h"
#else
#include "winapi/base/unique_fd.h"
#endif

class AppendFile {
public:
    // Opens path (created, 0640 on Linux, when missing) for appending. ERROR_ACCESS_DENIED for a link,
    // a file with a second name, or what is neither a file nor a device; on Linux also for a link in any
    // folder of the path, a folder on the way that another user could change, and a file another user
    // owns (Refusal says which). Else the failure's code.
    DWORD Open(const std::string& path);
    // Why the last Open was refused, when it was for one of the reasons above; else empty.
    const std::string& Refusal() const { return m_refusal; }
    void Close();
    bool IsOpen() const;
    // Closes the file and moves it aside: its rotated files shift by one (name.1 to name.2, ..., up to
    // name.keep) and it becomes name.1; with keep 0 it is removed. Missing files are skipped.
    DWORD CloseAndRotate(std::int32_t keep);
    // Whether the name still names the opened file (it was not removed, renamed or replaced since).
    bool StillThere();
    // Appends every byte, or fails with the code of what stopped it (a full disk, a removed device); a
    // file keeps none of the bytes of a failed append.
    DWORD Append(const char* data, size_t size);

#if !defined(_WIN32)
    struct SpliceLoss {
        size_t bytes = 0;          // taken from the pipe and not kept: the file keeps none of them
        bool endsMidLine = false;  // the last of them is not a line end
    };
    // Moves up to most bytes from the pipe to the file's end without copying them through this process;
    // what splice(2) returns, with errno. After a failure (-1) with bytes already taken from the pipe,
    // loss says how many. For a file only (Rotatable), after Open.
    long SpliceFrom(int pipe, size_t most, SpliceLoss& loss);
#endif

    // Rotation is for files only, not for devices.
    bool Rotatable() const { return m_rotatable; }
    std::int64_t Size() const { return m_size; }
    // Whether the last byte in the file is not a line end.
    bool EndsMidLine() const { return m_endsMidLine; }

private:
#if !defined(_WIN32)
    void RollBack(std::int64_t size, bool endsMidLine);
#endif
#if defined(_WIN32)
    // Opened without sharing its removal: nobody renames or removes it while it is open.
    UniqueHandle m_file;
    std::string m_path;
#else
    // Everything after the open is done relative to the folder the file was opened in, by its name.
    UniqueFd m_folder;
    std::string m_name;
    UniqueFd m_fd;
    // The same file opened without O_APPEND, which splice(2) refuses; it writes at the known end.
    UniqueFd m_spliceFd;
    unsigned long m_device = 0, m_inode = 0;
#endif
    std::string m_refusal;
    bool m_rotatable = false;
    bool m_readable = false;  // opened for reading too, so that its last byte can be read back
    std::int64_t m_size = 0;
    bool m_endsMidLine = false;
};

