#pragma once
#if defined(_WIN32)
// On Windows the types, codes and calls are the system's own.
#include <windows.h>
#else
// The Windows integer types the programs are written against, with their fixed widths, and the
// per-thread last error.
#include <cstdint>

using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using HANDLE = void*;

DWORD GetLastError();
void SetLastError(DWORD code);
#endif
