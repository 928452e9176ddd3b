#include "winapi/files/temp_path.h"

#include <cstdlib>
#include <cstring>
#include <string>

DWORD GetTempPathA(DWORD size, char* buffer)
{
    const char* dir = std::getenv("TMPDIR");
    std::string path = (dir && *dir == '/') ? dir : "/tmp";
    if (path.back() != '/')
        path += '/';
    if (buffer == nullptr || path.size() + 1 > size)
        return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}
