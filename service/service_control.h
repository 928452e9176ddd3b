#pragma once
// The administrator's service operations.
#include <cstdint>
#include <string>
#include <vector>

// Each writes its failures (and InstallService and RemoveService their results) to the log.
void InstallService(const std::string& imagePath, const std::string& serviceName, const std::string& accountName,
                    const std::string& accountPassword);
void RemoveService(const std::string& serviceName);
bool KillService(const std::string& serviceName);
bool RunService(const std::string& serviceName, const std::vector<std::string>& args);
bool BounceProcess(const std::string& serviceName, std::int32_t n);
