#pragma once
// The environment a service's process is started with: what a service manager gives, never its caller's.
#include <sys/types.h>

#include <string>
#include <vector>

// The system's default PATH (systemd's), the system's locale settings (LANG, LANGUAGE, LC_* from
// /etc/locale.conf, else /etc/default/locale), HOME, USER, LOGNAME and SHELL of the user the service
// runs as, the manager's own settings (its system root, resolved, and its system log's socket when one
// is set), and nothing else of the caller's: no token or path of whoever ran the start reaches it.
std::vector<std::string> ServiceEnvironment(uid_t user);

// The file creation mask a service's process starts with.
constexpr mode_t kServiceUmask = 022;
