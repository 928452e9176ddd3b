#pragma once
// The administrator's service operations and the service's own entry and control handler.
#include <cstdint>
#include <string>
#include <vector>

#include "win_types.h"

void InstallService(const std::string& imagePath, const std::string& serviceName, const std::string& accountName,
                    const std::string& accountPassword);
void RemoveService(const std::string& serviceName);
bool KillService(const std::string& serviceName);
bool RunService(const std::string& serviceName, const std::vector<std::string>& args);
bool BounceProcess(const std::string& serviceName, std::int32_t n);

void ServiceMain(DWORD argc, char** argv);
