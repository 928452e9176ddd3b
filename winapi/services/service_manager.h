#pragma once
#if defined(_WIN32)
#include <string>

#include "winapi/services/service_types.h"

// A file the running service published (PublishServiceFile), found beside the service's program as
// the service manager records it: a regular file of at most limit bytes. 0, ERROR_SERVICE_NOT_ACTIVE
// when the service does not run, or the code of the failure. Needs SERVICE_QUERY_CONFIG access.
DWORD ReadServicePublication(SC_HANDLE service, const char* name, std::string& content, size_t limit);

// A service's account gets the rights the folder gives it: nothing to hand over.
inline DWORD GiveFileToServiceAccount(SC_HANDLE, const std::string&) { return ERROR_SUCCESS; }
inline DWORD LetServiceAccountRead(SC_HANDLE, const std::string&, std::string& group)
{
    group.clear();
    return ERROR_SUCCESS;
}

// The service's jobs end with its process (their last handle closes as it dies): a dead service's
// process leaves nothing running.
inline DWORD CountServiceProcessesLeft(SC_HANDLE, DWORD& count)
{
    count = 0;
    return ERROR_SUCCESS;
}
inline DWORD EndServiceProcessesLeft(SC_HANDLE, DWORD& count)
{
    count = 0;
    return ERROR_SUCCESS;
}
#else
// The administrator's side of the service manager, without a daemon: the service database in the
// system root, services started detached, controls delivered over each running service's socket.
#include <string>

#include "winapi/services/service_types.h"
#include "winapi/base/win_types.h"

struct ServiceHandle;
using SC_HANDLE = ServiceHandle*;

// Opening with the right to change the database (all access, or creating services) needs write access
// to the database folder: anyone else gets ERROR_ACCESS_DENIED.
SC_HANDLE OpenSCManagerA(const char* machineName, const char* databaseName, DWORD desiredAccess);

// The password is accepted for the call's sake and never stored. ERROR_SERVICE_EXISTS for a name
// already installed (names compare without regard to case).
SC_HANDLE CreateServiceA(SC_HANDLE manager, const char* serviceName, const char* displayName, DWORD desiredAccess,
                         DWORD serviceType, DWORD startType, DWORD errorControl, const char* binaryPathName,
                         const char* loadOrderGroup, DWORD* tagId, const char* dependencies,
                         const char* serviceStartName, const char* password);

SC_HANDLE OpenServiceA(SC_HANDLE manager, const char* serviceName, DWORD desiredAccess);

// A running service is marked and removed when it stops; a second delete gives
// ERROR_SERVICE_MARKED_FOR_DELETE.
BOOL DeleteService(SC_HANDLE service);

// The description, delayed automatic start and failure actions of a service (root alone). A description
// holds no line break (ERROR_INVALID_PARAMETER); a failure action's command or reboot message is not
// kept (neither is used here). QueryServiceConfig2A gives them back as Windows does: the structure at the
// buffer's start, its strings and actions after it; ERROR_INSUFFICIENT_BUFFER with the size needed.
BOOL ChangeServiceConfig2A(SC_HANDLE service, DWORD infoLevel, void* info);
BOOL QueryServiceConfig2A(SC_HANDLE service, DWORD infoLevel, BYTE* buffer, DWORD size, DWORD* needed);

// Starts the service's image detached (own session, standard streams on /dev/null, working directory /)
// and returns once its dispatcher serves, passing the arguments to its ServiceMain. Runs it as the
// record's account when the caller is root and the account is neither empty nor LocalSystem.
BOOL StartServiceA(SC_HANDLE service, DWORD numArgs, const char** args);

// Delivers the control and returns once the handler has run, with the status it reported.
// ERROR_INVALID_PARAMETER for a code that only the system sends, or that no service can take.
BOOL ControlService(SC_HANDLE service, DWORD control, SERVICE_STATUS* status);

BOOL CloseServiceHandle(SC_HANDLE handle);

// The status the service's running process last reported; SERVICE_STOPPED when none runs. Fails with
// ERROR_ACCESS_DENIED for a caller who may not see the running service (neither root nor its account).
BOOL QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status);

// A file the running service published (PublishServiceFile), read as a file another account controls
// is read: no link followed, no blocking open, a regular file of at most limit bytes. 0, or
// ERROR_SERVICE_NOT_ACTIVE when the service does not run, or the code of the failure.
DWORD ReadServicePublication(SC_HANDLE service, const char* name, std::string& content, size_t limit);

// Root starting a service that runs under an account of its own: the file at path (created when
// missing) is given to that account, so that the service can write to it. Nothing for other callers or
// accounts. Never follows a link at path; 0 or the code of the failure.
DWORD GiveFileToServiceAccount(SC_HANDLE service, const std::string& path);

// Root setting up a service that runs under an account of its own: root's file at path (the settings,
// which may hold the account's password) becomes readable by the account alone, by an entry of its
// access list (POSIX ACL); where the file system keeps none, by the account's own group. group says
// who ("user NAME" or "group NAME") when the file was changed, empty when nothing was needed.
// ERROR_ACCESS_DENIED, with the file left as it was, when only the group route is left and that group
// has members besides the account: they would read the password too. Never follows a link at path.
DWORD LetServiceAccountRead(SC_HANDLE service, const std::string& path, std::string& group);

// A service whose process died without stopping (killed, crashed) may have left processes running, in
// its instance's control group (or, without one, marked with the instance): how many, while the
// service does not run (0 while it runs, and for what the caller cannot see).
DWORD CountServiceProcessesLeft(SC_HANDLE service, DWORD& count);
// Ends them; count is how many there were.
DWORD EndServiceProcessesLeft(SC_HANDLE service, DWORD& count);
#endif
