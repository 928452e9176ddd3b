#pragma once
// Where the program finds its INI file and writes its log, derived from its own path.
#include <string>

struct HostPaths {
    std::string exePath;
    std::string iniPath;
    std::string logPath;
};

// modulePath is the program's own path, or null when it could not be read or did not fit.
HostPaths PathsFromModule(const char* modulePath, const char* firstWord);

// Reads the program's own path and derives the paths from it.
HostPaths DeriveHostPaths(const char* firstWord);
