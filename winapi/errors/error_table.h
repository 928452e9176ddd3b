#pragma once
// The one table between errno values and Windows codes. Where several errno values share a code, the
// first row for that code is the one whose text the code is given.
#include <span>

#include "winapi/base/win_types.h"

struct ErrnoMapping {
    int err;
    DWORD code;
};

std::span<const ErrnoMapping> ErrnoTable();

// The errno value whose C library text a Windows code is given, or 0 when none.
int ErrnoForWinError(DWORD code);
