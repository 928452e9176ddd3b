#pragma once
// Opening a service for one of the administrator's commands, asking for what it needs and no more: the
// service's account may stop and control its own service, while only an administrator may start,
// change or remove one.
#include <functional>
#include <string>

#include "winapi/services/service_manager.h"

struct Access {
    DWORD manager;
    DWORD service;
};
constexpr Access kAllAccess{SC_MANAGER_ALL_ACCESS, SERVICE_ALL_ACCESS};
constexpr Access kStopAccess{SC_MANAGER_CONNECT, SERVICE_STOP | SERVICE_QUERY_STATUS};
constexpr Access kControlAccess{SC_MANAGER_CONNECT, SERVICE_USER_DEFINED_CONTROL | SERVICE_QUERY_STATUS};

// Opens the manager and the service, runs op on the service, and closes both. False when either cannot
// be opened; a service that is not installed, or a program not started as a service, is not reported.
bool WithService(const std::string& serviceName, const std::function<bool(SC_HANDLE)>& op,
                 const Access& access = kAllAccess);
