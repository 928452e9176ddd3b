#pragma once
#if defined(_WIN32)
#include "platform/win_types.h"
#else
// The system's message text for a Winsock or Win32 error code.
#include <cstdarg>

#include "platform/win_types.h"

constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x00000200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x00001000;

// With FORMAT_MESSAGE_FROM_SYSTEM: writes the system's text for messageId into buffer and returns its
// length, or 0 (last error set) when the system has no text for the code or it does not fit. The text
// is the C library's for the errno value that means the same failure; codes without one have no text.
// Unlike Windows' texts, ours end without a line break. Our texts have no inserts, so
// FORMAT_MESSAGE_IGNORE_INSERTS changes nothing.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, char* buffer, DWORD size,
                     va_list* arguments);
#endif
