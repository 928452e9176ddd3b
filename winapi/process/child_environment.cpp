#include "winapi/process/child_environment.h"

extern char** environ;

namespace {
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
}  // namespace

std::vector<std::string> InheritedEnvironment(bool withoutDisplay)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        if (StartsWith(entry, "ORVNT_SERVICE_") || StartsWith(entry, (std::string(kInstanceVariable) + "=").c_str()))
            continue;
        if (withoutDisplay && (StartsWith(entry, "DISPLAY=") || StartsWith(entry, "WAYLAND_DISPLAY=")))
            continue;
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
