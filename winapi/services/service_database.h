#pragma once
// The service database: a folder per service under services/ of the system root, named after the
// service in lower case (names compare without regard to case):
//   record         the registration, "key=value" lines; never a password
//   deleted        present once the service is marked for deletion
//   start.lock     held while the service is being started
//   host.pid       the pid of the newest instance's service process alone, for systemd's PIDFile=
//   current        the name of the newest instance folder; the starter's (root's), readable by the
//                  service's account, so that the account cannot change what root's commands act on
//   run-<id>.alive the instance's liveness lock, the starter's alone: its lock is held by the service's
//                  process for its whole life, and no one else can open it to fake that
//   run-<id>.pid   the starter's record of the instance's service process ("pid start-time"): while
//                  that process lives the instance runs, whatever its locks and status say
//   run-<id>/      one per start, private to the service's user: lock (held by the running service
//                  for its whole life; what the account itself, which may not open the liveness lock,
//                  goes by), status, args, control.sock
#include <sys/types.h>

#include <string>
#include <vector>

#include "winapi/services/service_types.h"
#include "winapi/base/win_types.h"

struct ServiceRecord {
    std::string name;
    std::string displayName;
    std::string imagePath;
    DWORD type = 0;
    DWORD startType = 0;
    DWORD errorControl = 0;
    std::string account;
    // What ChangeServiceConfig2A sets, kept as Windows keeps it for the Services console.
    std::string description;
    bool delayedAutoStart = false;
    DWORD failureResetSeconds = 0;
    std::string failureActions;  // "type/delay-ms" pairs, comma-separated (SC_ACTION)
};

struct ServiceInstance {
    std::string dir;  // empty when the service was never started
    bool running = false;  // its process lives (one that has not reported yet reads as
    // SERVICE_START_PENDING, one that reported its stop as SERVICE_STOP_PENDING until it has ended)
    SERVICE_STATUS status{};
};

std::string ServicesFolder();
bool ValidServiceName(const std::string& name);
std::string ServiceFolder(const std::string& name);

DWORD WriteServiceRecord(const std::string& folder, const ServiceRecord& record);
// A record's number: decimal digits within 32 bits (empty reads as 0); false for anything else, a damaged
// record.
bool ParseRecordNumber(const std::string& text, DWORD& number);
DWORD ReadServiceRecord(const std::string& folder, ServiceRecord& record);

bool MarkedForDeletion(const std::string& folder);
ServiceInstance CurrentInstance(const std::string& folder);

// Removes instance folders whose service process is gone.
void RemoveEndedInstances(const std::string& folder);
// 0, or the code of the failure that left (part of) the folder in place. The service's registry key
// (SYSTEM\CurrentControlSet\Services\NAME) is removed with it where the caller may.
DWORD RemoveServiceFolder(const std::string& folder);

// The status as the running service reports it, kept in its instance folder.
DWORD WriteStatusFile(const std::string& instanceDir, const SERVICE_STATUS& status);
bool ReadStatusFile(const std::string& instanceDir, SERVICE_STATUS& status);

// Records which process serves the instance (the starter's, once the process is known), and reads it
// back: false when there is no record or the caller cannot read it (the account cannot).
DWORD RecordInstanceProcess(const std::string& instanceDir, pid_t pid);
bool ReadInstanceProcess(const std::string& instanceDir, pid_t& pid, unsigned long long& startTime);

// The instance folder's files, and the starter's files beside it.
std::string InstanceLockPath(const std::string& instanceDir);
std::string InstanceProcessPath(const std::string& instanceDir);
std::string InstanceAlivePath(const std::string& instanceDir);
std::string InstanceSocketPath(const std::string& instanceDir);
std::string InstanceArgsPath(const std::string& instanceDir);

// Whether a service's account names a user of its own (not empty, not LocalSystem), and the user's
// name in it (a Windows-style "DOMAIN\user" or ".\user" names user).
bool NamesAUser(const std::string& account);
std::string AccountUserName(const std::string& account);
