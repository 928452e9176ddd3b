#include "winapi/registry/system_root.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {
std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}
}  // namespace

std::string SystemRoot()
{
    if (const char* root = std::getenv("ORVNT_ROOT"); root && *root) {
        // A relative root would name another folder once the service runs in "/": it is taken from
        // the folder the command was given in.
        if (*root == '/')
            return WithoutTrailingSlash(root);
        char here[4096];
        if (getcwd(here, sizeof here) != nullptr)
            return WithoutTrailingSlash(std::string(here) + "/" + root);
        return WithoutTrailingSlash(root);
    }
    if (geteuid() == 0)
        return "/var/lib/orvnt";
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return WithoutTrailingSlash(state) + "/orvnt";
    return HomeFolder() + "/.local/state/orvnt";
}

std::string WindowsDirectory() { return SystemRoot() + "/windows"; }
