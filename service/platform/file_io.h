#pragma once
// Whole-file reads and writes with Windows error codes.
#include <string>

#include "win_types.h"

// Reads every byte of an open descriptor or of a file. 0 or the Windows code of the failure.
DWORD ReadAll(int fd, std::string& content);
DWORD ReadWholeFile(const std::string& path, std::string& content);
DWORD WriteAll(int fd, const std::string& content);

// Creates a new private file (mode 0600) with a unique name that starts with prefix; never follows a
// link. On success path holds its name and fd the open descriptor.
DWORD CreateUniqueFile(const std::string& prefix, std::string& path, int& fd);

// Replaces the file at path by one holding content, so that path always holds either the old or the
// whole new content: the new file is written and flushed beside it, given the old file's mode and
// owner, and renamed over it.
DWORD ReplaceFileContent(const std::string& path, const std::string& content);
