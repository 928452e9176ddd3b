#pragma once
#if defined(_WIN32)
// Windows declares GetUserNameA itself (advapi32).
#include "winapi/base/win_types.h"
#else
#include "winapi/base/win_types.h"

// The name of the user the calling thread acts as (the effective user; its number where the user has
// no name). size: the buffer's size in, the length written with its NUL out; ERROR_INSUFFICIENT_BUFFER,
// with the size needed, when it does not fit.
BOOL GetUserNameA(char* buffer, DWORD* size);
#endif

#include <string>

// The caller's user name, or "" when it cannot be told.
inline std::string OwnUserName()
{
    char name[257];
    DWORD size = sizeof name;
    return GetUserNameA(name, &size) ? std::string(name) : std::string();
}
