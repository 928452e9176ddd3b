#pragma once
// Whole-file helpers of the Windows file layer.
#include <string>

#include "winapi/base/handle.h"

// A path in the system's code page as the wide calls take it: past MAX_PATH an absolute one is given the
// "\\?\" form, which Windows takes at any length (the ANSI calls stop at 260 characters).
std::wstring WidePath(const std::string& path);
// Writes every byte, in one call for what fits in one. 0 or the failure's code.
DWORD WriteWhole(HANDLE file, const std::string& bytes);
// Reads every byte of an open file, failing with ERROR_FILE_CORRUPT past limit bytes.
DWORD ReadWhole(HANDLE file, std::string& content, size_t limit);
// Reads a regular file (not a pipe or a device) of at most limit bytes, sharing it with every writer.
DWORD ReadRegularFile(const std::string& path, std::string& content, size_t limit);
// Creates a new file, never an existing one, named prefix followed by a unique suffix.
DWORD CreateUniqueFile(const std::string& prefix, std::string& path, UniqueHandle& file, DWORD attributes = 0);
// Moves from over to, replacing it, retrying a while when a reader holds to open without sharing its
// removal.
DWORD MoveOver(const std::string& from, const std::string& to, bool durable);
