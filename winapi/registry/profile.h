#pragma once
#if defined(_WIN32)
// Windows declares these calls itself.
#include "winapi/base/win_types.h"
#else
// Windows profile (INI) files, read the way GetPrivateProfileStringA reads them.
#include "winapi/base/win_types.h"

// Copies the value of key in section of fileName (or defaultValue when the file, section or key is
// missing) into buffer, cut to size - 1 characters, and returns the number of characters copied.
// A bare file name (no '/') is looked up in the Windows directory. Section and key are required.
DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                               DWORD size, const char* fileName);
#endif
