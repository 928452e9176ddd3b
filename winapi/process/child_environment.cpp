#include "winapi/process/child_environment.h"

#include <cstdlib>
#include <cstring>

#include "winapi/process/process.h"

extern char** environ;

namespace {
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool Passed(const std::string& entry, bool withoutDisplay)
{
    if (StartsWith(entry, "ORVNT_SERVICE_") || StartsWith(entry, (std::string(kInstanceVariable) + "=").c_str()))
        return false;
    return !(withoutDisplay && (StartsWith(entry, "DISPLAY=") || StartsWith(entry, "WAYLAND_DISPLAY=")));
}
}  // namespace

std::vector<std::string> InheritedEnvironment(bool withoutDisplay)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        if (Passed(entry, withoutDisplay))
            env.push_back(entry);
    }
    return env;
}

std::vector<std::string> EnvironmentFromBlock(const char* block, bool withoutDisplay)
{
    std::vector<std::string> env;
    for (const char* e = block; e != nullptr && *e != '\0'; e += std::strlen(e) + 1) {
        std::string entry = e;
        if (Passed(entry, withoutDisplay))
            env.push_back(entry);
    }
    return env;
}

std::vector<char*> NullTerminated(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

char* GetEnvironmentStringsA()
{
    std::size_t size = 1;
    for (char** e = environ; e && *e; ++e)
        size += std::strlen(*e) + 1;
    char* block = static_cast<char*>(std::malloc(size));
    if (block == nullptr)
        return nullptr;
    char* at = block;
    for (char** e = environ; e && *e; ++e) {
        const std::size_t n = std::strlen(*e) + 1;
        std::memcpy(at, *e, n);
        at += n;
    }
    *at = '\0';
    return block;
}

BOOL FreeEnvironmentStringsA(char* block)
{
    std::free(block);
    return 1;
}
