#pragma once
#if defined(_WIN32)
// Windows declares these calls itself.
#include "winapi/base/win_types.h"
#else
// Registry keys. Each key is a folder under registry/ of the system root, its values a plain file
// beside it:
//   registry/HKEY_LOCAL_MACHINE/SOFTWARE/.../App Paths/Orvandis.exe.key
// Its values are its lines, in order, each "name=data" (the unnamed default value is "=data"; a line
// without '=' is an unnamed value too). Blank lines and lines starting with '#' are not values.
// Key names compare without regard to case.
//
// Who may change a key is who may write its folder: keys made here are root's when root makes them,
// folders 0755 and value files 0644 whatever the umask, as Windows lets every user read the machine's
// keys and only administrators change them.
#include <cstdint>

#include "winapi/base/win_types.h"

struct RegistryKey;
using HKEY = RegistryKey*;

inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002));

constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;

constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;
// Windows keeps a 32-bit and a 64-bit view of parts of the registry; these files are one view, which
// both flags name.
constexpr DWORD KEY_WOW64_64KEY = 0x0100;
constexpr DWORD KEY_WOW64_32KEY = 0x0200;

// Opens subKey (folders separated by backslashes) below key. Returns 0 and the key, or an error code
// (ERROR_FILE_NOT_FOUND for a missing key).
LONG RegOpenKeyA(HKEY key, const char* subKey, HKEY* result);
// The same, with the access asked for: read, and write (KEY_SET_VALUE, KEY_CREATE_SUB_KEY) where the
// caller may write the key's folder, else ERROR_ACCESS_DENIED.
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, DWORD access, HKEY* result);

// Opens subKey below key, making each missing key on the way (ERROR_ACCESS_DENIED where the caller may
// not). disposition, when given, says whether the last key was made. Only non-volatile keys, with no
// class and the default security.
LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, char* keyClass, DWORD options, DWORD access,
                     void* security, HKEY* result, DWORD* disposition);

// Sets value name (null or "": the unnamed value) to data, a text of size bytes with or without its NUL.
// Values are text here: REG_SZ and REG_EXPAND_SZ alone, and neither the name nor the data may hold a
// line break, nor the name '=' (ERROR_INVALID_PARAMETER): a line of the key's file is one value.
// Concurrent writers of one key each keep their own value. Needs a key opened with KEY_SET_VALUE.
LONG RegSetValueExA(HKEY key, const char* name, DWORD reserved, DWORD type, const unsigned char* data, DWORD size);

// Removes subKey below key with every key and value below it. ERROR_FILE_NOT_FOUND when it is not
// there; ERROR_ACCESS_DENIED where the caller may not write it.
LONG RegDeleteTreeA(HKEY key, const char* subKey);

// Copies the name and data (as text with its NUL) of value number index. nameLength and dataLength
// give the buffers' sizes and receive the lengths written (the name without, the data with its NUL).
// ERROR_NO_MORE_ITEMS past the last value, ERROR_MORE_DATA when either does not fit.
LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD* reserved, DWORD* type,
                   unsigned char* data, DWORD* dataLength);

LONG RegCloseKey(HKEY key);
#endif
