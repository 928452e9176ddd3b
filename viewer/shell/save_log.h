#pragma once
// Saving the Server Log to a file: its bytes and one CR LF, as both windows save it.
#include <string>

#include "pane/log_bytes.h"

// Creates or replaces the file at path (a name in the system's code page). 0, or the errno of the first
// step that failed.
int SaveLogFile(const std::string& path, const LogBytes& text);
