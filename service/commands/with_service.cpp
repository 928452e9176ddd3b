#include "commands/with_service.h"

#include "log/log.h"
#include "winapi/errors/errors.h"

bool WithService(const std::string& serviceName, const std::function<bool(SC_HANDLE)>& op, const Access& access)
{
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, access.manager);
    if (manager == nullptr) {
        LogCallFailure("OpenSCManager", GetLastError());
        return false;
    }
    SC_HANDLE service = OpenServiceA(manager, serviceName.c_str(), access.service);
    if (service == nullptr) {
        DWORD code = GetLastError();
        if (code != ERROR_FAILED_SERVICE_CONTROLLER_CONNECT && code != ERROR_SERVICE_DOES_NOT_EXIST)
            LogCallFailure("OpenService", code);
        CloseServiceHandle(manager);
        return false;
    }
    bool ok = op(service);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return ok;
}
