#pragma once
#if defined(_WIN32)
#include <string>

#include "winapi/services/service_types.h"

// A service is stopped through the service manager only.
inline void BlockTerminationSignals() {}

// Replaces the file name in the running program's folder (beside its INI file and log), where the
// service manager's callers read it (ReadServicePublication): a new file moved over the old one, so
// that a reader sees the old or the new content whole. 0 or the failure's code.
DWORD PublishServiceFile(const char* name, const std::string& content);
#else
// The service's side of the service manager: the control dispatcher, handler registration and status
// reports.
#include <string>

#include "winapi/services/service_types.h"
#include "winapi/base/win_types.h"

using LPSERVICE_MAIN_FUNCTIONA = void (*)(DWORD argc, char** argv);
using LPHANDLER_FUNCTION = void (*)(DWORD control);
using SERVICE_STATUS_HANDLE = void*;

struct SERVICE_TABLE_ENTRYA {
    const char* lpServiceName;
    LPSERVICE_MAIN_FUNCTIONA lpServiceProc;
};

// Set by the service manager for a program it started: the service's instance folder, and the
// descriptor on which the dispatcher tells the manager that it serves.
constexpr const char* kServiceMarkerVariable = "ORVNT_SERVICE_CONTROL";
constexpr const char* kServiceReadyVariable = "ORVNT_SERVICE_READY_FD";
// The descriptor of the instance's liveness lock, which the manager's start opened and locked for the
// service's process before it gave up root: held for the process's whole life, never by its children.
constexpr int kServiceAliveFd = 4;

// Serves the service's controls on the calling thread: runs the table's first ServiceMain on a thread of
// its own with the start arguments (the service name first), calls the registered handler for each
// control, and returns once the service has reported the stopped state. Fails with
// ERROR_FAILED_SERVICE_CONTROLLER_CONNECT in a program that the service manager did not start.
BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* table);

// The service's process takes a termination request (SIGTERM, as systemd or kill send it) as a stop
// control that the dispatcher delivers like any other. Call before the process starts any thread.
void BlockTerminationSignals();

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerA(const char* serviceName, LPHANDLER_FUNCTION handler);
BOOL SetServiceStatus(SERVICE_STATUS_HANDLE handle, const SERVICE_STATUS* status);

// Replaces a file of the running service's instance folder, where the service manager's callers can
// read it (ReadServicePublication): a new file renamed into place, so a reader sees the old or the new
// content whole. ERROR_FAILED_SERVICE_CONTROLLER_CONNECT before the dispatcher serves.
DWORD PublishServiceFile(const char* name, const std::string& content);
#endif
