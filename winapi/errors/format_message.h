#pragma once
#if defined(_WIN32)
// Windows declares these calls itself.
#include "winapi/base/win_types.h"
#else
// The system's text for a Windows error code.
#include "winapi/base/win_types.h"

constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;

// Copies the text for messageId into buffer (at most size - 1 characters and a NUL) and returns its
// length; 0 with ERROR_MR_MID_NOT_FOUND when the system has no text for the code. Only
// FORMAT_MESSAGE_FROM_SYSTEM is supported. Each text ends in CR LF, as Windows's do.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, char* buffer,
                     DWORD size, void* arguments);
#endif
