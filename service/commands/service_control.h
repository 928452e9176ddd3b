#pragma once
// The administrator's service operations.
#include <cstdint>
#include <string>
#include <vector>

struct Host;

// Each writes its failures (and InstallService and RemoveService their results) to the log, and returns
// whether it did what it was asked. The host
// gives what they need of the program: its path, its settings, its INI file and log.
// Installs the service the host's settings name, with this program as its command.
bool InstallService(const Host& host);
bool RemoveService(const std::string& serviceName);
bool KillService(const Host& host, const std::string& serviceName);
bool RunService(const Host& host, const std::string& serviceName, const std::vector<std::string>& args);
bool BounceProcess(const std::string& serviceName, std::int32_t n);
