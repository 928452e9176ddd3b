#pragma once
#if defined(_WIN32)
// Windows declares these calls itself.
#include "winapi/base/win_types.h"
#else
// Registry keys, read-only. Each key is a plain file under registry/ of the system root:
//   registry/HKEY_LOCAL_MACHINE/SOFTWARE/.../App Paths/Orvandis.exe.key
// Its values are its lines, in order, each "name=data" (the unnamed default value is "=data"; a line
// without '=' is an unnamed value too). Blank lines and lines starting with '#' are not values.
// Key names compare without regard to case.
#include <cstdint>

#include "winapi/base/win_types.h"

struct RegistryKey;
using HKEY = RegistryKey*;

inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002));

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;

constexpr DWORD KEY_READ = 0x20019;
// Windows keeps a 32-bit and a 64-bit view of parts of the registry; these files are one view, which
// both flags name.
constexpr DWORD KEY_WOW64_64KEY = 0x0100;
constexpr DWORD KEY_WOW64_32KEY = 0x0200;

// Opens subKey (folders separated by backslashes) below key. Returns 0 and the key, or an error code
// (ERROR_FILE_NOT_FOUND for a missing key).
LONG RegOpenKeyA(HKEY key, const char* subKey, HKEY* result);
// The same, with the access asked for; only read access exists here.
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, DWORD access, HKEY* result);

// Copies the name and data (as text with its NUL) of value number index. nameLength and dataLength
// give the buffers' sizes and receive the lengths written (the name without, the data with its NUL).
// ERROR_NO_MORE_ITEMS past the last value, ERROR_MORE_DATA when either does not fit.
LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, DWORD* type,
                   unsigned char* data, DWORD* dataLength);

LONG RegCloseKey(HKEY key);
#endif
