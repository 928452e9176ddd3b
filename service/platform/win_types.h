#pragma once
#if defined(_WIN32)
// On Windows the types, codes and calls are the system's own.
#include <windows.h>
#else
// The Windows integer types the service host's code is written against, with their fixed widths.
#include <cstdint>

using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using HANDLE = void*;
#endif
