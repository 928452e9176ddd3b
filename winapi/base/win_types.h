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
using LONGLONG = std::int64_t;
using BOOL = int;
using BYTE = std::uint8_t;
using HANDLE = void*;
struct LARGE_INTEGER {
    LONGLONG QuadPart;
};

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~std::uintptr_t{0});

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

DWORD GetLastError();
void SetLastError(DWORD code);

// Every kind of handle is closed by this one call (the kernel library's).
BOOL CloseHandle(HANDLE handle);
#endif
