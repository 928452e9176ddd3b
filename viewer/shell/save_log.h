#pragma once
// Saving the Server Log to a file: its bytes and one line end more, as both windows save it. The line end
// is the kind the text's last line end is (CR LF for the log's own entries and a text without any, LF for
// a log of LF lines), so a saved copy has one kind of line end.
#include <string>
#include <string_view>

#include "pane/log_bytes.h"

// Creates or replaces the file at path (a name in the system's code page). 0, or the errno of the first
// step that failed.
int SaveLogFile(const std::string& path, const LogBytes& text);
std::string_view SavedLineEnd(const LogBytes& text);
