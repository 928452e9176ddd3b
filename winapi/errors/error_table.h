#pragma once
// The one table between errno values and Windows codes, both ways: each errno once, with the Win32
// code and the Winsock code of the same failure (0: none of its own). Where several errno values share
// a code, the first row for that code is the one whose text the code is given.
#include <span>

#include "winapi/base/win_types.h"

struct ErrnoMapping {
    int err;
    DWORD code;
    int wsaCode;
};

std::span<const ErrnoMapping> ErrnoTable();

// The errno value whose C library text a Win32 or Winsock code is given, or 0 when none.
int ErrnoForWinError(DWORD code);
