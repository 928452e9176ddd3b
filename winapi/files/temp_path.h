#pragma once
#if defined(_WIN32)
// Windows declares these calls itself.
#include "winapi/base/win_types.h"
#else
#include "winapi/base/win_types.h"

// The temporary folder ($TMPDIR, else /tmp) with a trailing '/'. Returns its length, or the size
// needed (with the NUL) when the buffer is too small.
DWORD GetTempPathA(DWORD size, char* buffer);
#endif
