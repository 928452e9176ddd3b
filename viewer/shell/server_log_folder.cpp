#include "shell/server_log_folder.h"

#include <cstdlib>

std::string ServerLogFolder(const std::string& setting)
{
    if (!setting.empty())
        return setting;
    // Not $TMPDIR: on many systems that is memory itself.
    std::string cache;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg == '/')
        cache = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        cache = std::string(home) + "/.cache";
    else
        return {};
    return cache + "/Corvalen Software/Orvandis Pro Viewer";
}
