#pragma once
#if defined(_WIN32)
#include <string>

#include "winapi/base/win_types.h"

// Appends bytes to the file at path (created when missing) in one write opened for appending only, so
// that entries of several writers never interleave; the bytes go as they are (binary, no line end
// translation). The file is opened for this entry only. 0 or the failure's code.
DWORD AppendEntry(const std::string& path, const std::string& bytes);

// Replaces the file at path by one holding content, written beside it and moved over it, so that path
// always holds either the old or the whole new content. Durable: written through to disk, and the old
// file's security descriptor and attributes kept.
DWORD ReplaceFileContent(const std::string& path, const std::string& content, bool durable = true);
#else
// Whole-file reads and writes with Windows error codes.
#include <sys/stat.h>

#include <string>

#include "winapi/base/win_types.h"

// Appends bytes to the file at path (created 0644 when missing) in one write, so that entries of several
// writers never interleave; the bytes go as they are (no line end translation). A short write (a full
// disk, a file size limit) is taken back, as long as nothing was written after it, so that no half entry
// is left for the next one to continue. The file is opened for this entry only. 0 or the failure's code.
DWORD AppendEntry(const std::string& path, const std::string& bytes);

// Reads every byte of an open descriptor or of a file. 0 or the Windows code of the failure.
DWORD ReadAll(int fd, std::string& content);
DWORD ReadWholeFile(const std::string& path, std::string& content);
DWORD WriteAll(int fd, const std::string& content);
// Reads a small file in a folder that another account may control: no link is followed, no open
// waits (a FIFO), only a regular file is read, and at most limit bytes. A file that breaks any of
// these fails (ERROR_ACCESS_DENIED, or ERROR_FILE_CORRUPT when it is too large).
DWORD ReadSmallFile(const std::string& path, std::string& content, size_t limit = 4096);

// Creates a new private file (mode 0600) with a unique name that starts with prefix; never follows a
// link. On success path holds its name and fd the open descriptor.
DWORD CreateUniqueFile(const std::string& prefix, std::string& path, int& fd);

// Replaces the content of the file that fd is open on (info is its fstat), which may have been reached
// through a link and may lie in a folder another user controls. Everything is done relative to a
// descriptor of the folder that holds that file: its name there must still be the same file (no link),
// the new file is created there exclusively, given the old file's owner and mode without set-id bits,
// flushed and renamed over the name. The link that led to the file, if any, stays.
DWORD ReplaceOpenedFile(int fd, const struct stat& info, const std::string& content);

// Replaces the file at path by one holding content, so that path always holds either the old or the
// whole new content: the new file is written and flushed beside it, given the old file's mode and
// owner, and renamed over it. Durable: flushed to disk before the rename, and the folder after it (a
// status that is rewritten often and means nothing after a reboot need not be).
DWORD ReplaceFileContent(const std::string& path, const std::string& content, bool durable = true);
#endif
