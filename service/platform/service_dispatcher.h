#pragma once
// The service's side of the service manager: the control dispatcher.
#include "win_types.h"

using LPSERVICE_MAIN_FUNCTIONA = void (*)(DWORD argc, char** argv);

struct SERVICE_TABLE_ENTRYA {
    const char* lpServiceName;
    LPSERVICE_MAIN_FUNCTIONA lpServiceProc;
};

// The environment variable through which the service manager tells a program it started which
// service it is; a program started any other way has no connection to the manager.
constexpr const char* kServiceMarkerVariable = "ORVNT_SERVICE_CONTROL";

// Serves the service's controls on the calling thread until the service has stopped. Fails with
// ERROR_FAILED_SERVICE_CONTROLLER_CONNECT in a program that the service manager did not start.
BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* table);
