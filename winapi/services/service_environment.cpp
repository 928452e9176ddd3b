#include "winapi/services/service_environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "winapi/registry/system_root.h"

namespace {
constexpr const char* kDefaultPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

bool LocaleName(const std::string& name)
{
    return name == "LANG" || name == "LANGUAGE" || name.rfind("LC_", 0) == 0;
}

// The locale assignments of one file of the shell-like form both files have: NAME=value lines, the value
// maybe in one pair of quotes; '#' begins a comment line. False when the file cannot be read.
bool ReadLocaleFile(const char* path, std::vector<std::string>& env)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        const size_t eq = line.find('=', start);
        if (eq == std::string::npos)
            continue;
        const std::string name = line.substr(start, eq - start);
        std::string value = line.substr(eq + 1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (LocaleName(name) && value.find('\0') == std::string::npos)
            env.push_back(name + "=" + value);
    }
    return true;
}
}  // namespace

std::vector<std::string> ServiceEnvironment(uid_t user)
{
    std::vector<std::string> env{std::string("PATH=") + kDefaultPath};
    if (!ReadLocaleFile("/etc/locale.conf", env))
        ReadLocaleFile("/etc/default/locale", env);
    if (const passwd* pw = getpwuid(user)) {
        env.push_back(std::string("HOME=") + (pw->pw_dir ? pw->pw_dir : "/"));
        env.push_back(std::string("USER=") + pw->pw_name);
        env.push_back(std::string("LOGNAME=") + pw->pw_name);
        env.push_back(std::string("SHELL=") + (pw->pw_shell && *pw->pw_shell ? pw->pw_shell : "/bin/sh"));
    }
    // The manager's root, as the starter resolved it: the service uses the manager's database, App Paths
    // entries and status whatever account it runs under.
    env.push_back("ORVNT_ROOT=" + SystemRoot());
    if (const char* socket = std::getenv("ORVNT_SYSLOG_SOCKET"); socket && *socket)
        env.push_back(std::string("ORVNT_SYSLOG_SOCKET=") + socket);
    return env;
}
