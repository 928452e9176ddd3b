#include "service_control.h"

#include "errors.h"

// The service manager is not part of this build yet: every operation fails without acting, so that
// no run reports an action that did not happen.

void InstallService(const std::string&, const std::string&, const std::string&, const std::string&)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
}

void RemoveService(const std::string&) { SetLastError(ERROR_CALL_NOT_IMPLEMENTED); }

bool KillService(const std::string&)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
}

bool RunService(const std::string&, const std::vector<std::string>&)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
}

bool BounceProcess(const std::string&, std::int32_t)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
}

void ServiceMain(DWORD, char**) {}
