#include "settings/host_paths.h"

#include <cstring>

#include "settings/ini_values.h"
#include "winapi/process/module_path.h"

HostPaths PathsFromModule(const char* modulePath, const char* firstWord)
{
    if (modulePath == nullptr)
        return {firstWord ? firstWord : "", "ORVNTService.ini", "ORVNTService.log"};
    std::string path = modulePath;
    std::string base = path;
    // A three-letter extension is dropped; the dot must be in the file name itself, so that a dot in a
    // folder name never cuts the path.
#if defined(_WIN32)
    const char* separators = "\\/";
#else
    const char* separators = "/";
#endif
    if (path.size() > 4 && path[path.size() - 4] == '.' &&
        path.find_first_of(separators, path.size() - 3) == std::string::npos)
        base = path.substr(0, path.size() - 4);
    return {path, base + ".ini", base + ".log"};
}

HostPaths DeriveHostPaths(const char* firstWord)
{
    std::string own;
    const bool usable = OwnProgramPath(own) == ERROR_SUCCESS;
    return PathsFromModule(usable ? own.c_str() : nullptr, firstWord);
}
