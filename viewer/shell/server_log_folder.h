#pragma once
// Where the Server Log's text is kept on disk while the viewer runs (an unnamed file, gone when the viewer
// ends): the folder the user's "ServerLogFolder" setting names, else the user's cache folder
// ($XDG_CACHE_HOME, default ~/.cache, then "Corvalen Software/Orvandis Pro Viewer") on Linux and the
// user's temporary folder on Windows. Empty when none can be found (the log then stays in memory).
#include <string>

std::string ServerLogFolder(const std::string& setting);
