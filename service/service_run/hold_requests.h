#pragma once
// Holding a process (-e N) crosses from an administrator's command to the running service, which may
// run under an account of its own. The command writes the request in the service's Parameters key,
//   HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\NAME\Parameters
// which administrators alone may change and every account may read, and then sends the parameter-change
// control. One value per slot, "HoldN" = "<request> <who>": the service acts on a request it has not
// seen before. A start of the service takes every request there as seen: it holds nothing.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "winapi/base/win_types.h"

// Writes the request to hold slot n, asked by who. 0, or the code of the failure: ERROR_ACCESS_DENIED
// for a caller who is no administrator.
DWORD WriteHoldRequest(const std::string& serviceName, std::int32_t n, const std::string& who);

struct HoldRequest {
    std::int32_t slot = 0;
    std::string who;
};

// The service's side; used by the control handler's thread alone, once the start has seeded it.
class HoldRequests {
public:
    explicit HoldRequests(std::string serviceName) : m_serviceName(std::move(serviceName)) {}
    // Every request there now is taken as seen.
    void TakeAllAsSeen();
    // The requests written since they were last looked at, by slot.
    std::vector<HoldRequest> TakeNew();

private:
    std::map<std::int32_t, std::string> Read() const;

    std::string m_serviceName;
    std::map<std::int32_t, std::string> m_seen;  // slot: "<request> <who>"
};
