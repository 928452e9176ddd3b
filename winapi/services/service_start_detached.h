#pragma once
#include <string>

#include "winapi/base/win_types.h"

// Starts the service whose database folder is given, detached from the caller, and waits until its
// dispatcher serves. 0, or the Windows code of the failure.
DWORD StartServiceDetached(const std::string& serviceFolder, DWORD numArgs, const char** args);
