#pragma once
#if defined(_WIN32)
// Windows declares these calls itself.
#include "winapi/base/win_types.h"
#else
#include "winapi/base/win_types.h"

// The real path of the running executable. Copies at most size - 1 characters and a NUL; returns the
// length, or size with ERROR_INSUFFICIENT_BUFFER when the path does not fit, or 0 on failure.
// Only the running program (module null) is supported.
DWORD GetModuleFileNameA(const void* module, char* buffer, DWORD size);
#endif
