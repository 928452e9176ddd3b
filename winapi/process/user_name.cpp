#include "winapi/process/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "winapi/errors/errors.h"

BOOL GetUserNameA(char* buffer, DWORD* size)
{
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const uid_t uid = geteuid();
    std::vector<char> scratch(16384);
    passwd entry{};
    passwd* found = nullptr;
    std::string name;
    if (getpwuid_r(uid, &entry, scratch.data(), scratch.size(), &found) == 0 && found != nullptr)
        name = found->pw_name;
    else
        name = std::to_string(uid);
    if (buffer == nullptr || name.size() + 1 > *size) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size() + 1);
    return 1;
}
