#pragma once
#if defined(_WIN32)
// On Windows the types, codes and calls are the system's own.
#include <winsock2.h>
#include <windows.h>
#else
// The Windows integer types the viewer's code is written against, with their fixed widths.
#include <cstdint>

using DWORD = std::uint32_t;
using BOOL = int;
using LONG = std::int32_t;
using LONGLONG = std::int64_t;
struct LARGE_INTEGER {
    LONGLONG QuadPart;
};

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED_0 = 0x80;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD ERROR_TIMEOUT = 1460;

DWORD GetLastError();
void SetLastError(DWORD code);
#endif
