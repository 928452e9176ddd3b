#pragma once
// A file read once and then replaced, and a private temporary copy: the INI file's rewrite.
#include <string>

#include "winapi/base/win_types.h"
#if defined(_WIN32)
#include "winapi/base/handle.h"
#else
#include <sys/stat.h>

#include "winapi/base/unique_fd.h"
#endif

// A regular file opened once: everything after Open reads, checks and replaces the file that was
// opened, never the path again, since the path may be a link into a folder another user controls.
class OpenedFile {
public:
    // 0, ERROR_ACCESS_DENIED for what is not a regular file (a FIFO or a device), or the failure's code.
    DWORD Open(const std::string& path);
    const std::string& Content() const { return m_content; }
    // Replaces the opened file's content whole (see ReplaceOpenedFile).
    DWORD Replace(const std::string& content) const;

private:
#if defined(_WIN32)
    std::string m_path;
#else
    UniqueFd m_fd;
    struct stat m_info {};
#endif
    std::string m_content;
};

// A new private file with a unique name that starts with prefix, removed with the object.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();
    DWORD Create(const std::string& prefix);
    DWORD Write(const std::string& content) const;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
#if defined(_WIN32)
    UniqueHandle m_file;
#else
    UniqueFd m_fd;
#endif
};
