#include "service_dispatcher.h"

#include <cstdlib>

#include "errors.h"

BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* table)
{
    if (table == nullptr || table[0].lpServiceName == nullptr || table[0].lpServiceProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (std::getenv(kServiceMarkerVariable) == nullptr) {
        SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
        return 0;
    }
    // The service manager that starts programs as services is not part of this build yet.
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}
