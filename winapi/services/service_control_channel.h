#pragma once
// The control socket between the administrator's ControlService and a running service's dispatcher.
// A request is one 32-bit control code; the reply, sent once the handler has run, is a 32-bit result
// and the service's status.
#include <string>

#include "winapi/services/service_types.h"
#include "winapi/base/unique_fd.h"
#include "winapi/base/win_types.h"

// A request that is no control: the dispatcher answers it from its own record of the status (what the
// service last gave SetServiceStatus), without calling the handler. Root asks this rather than read the
// status file, which the service's account can overwrite.
constexpr DWORD kStatusQuery = 0x80000000u;

struct ControlReply {
    DWORD result;
    SERVICE_STATUS status;
};

// Delivers code and waits for the reply. ERROR_SERVICE_NOT_ACTIVE when nothing serves the socket.
DWORD SendServiceControl(const std::string& instanceDir, DWORD code, SERVICE_STATUS& status);

// Creates the listening socket in the instance folder.
DWORD ListenForControls(const std::string& instanceDir, UniqueFd& listener);

// Accepts the next connection from root or from this process's own user; others are closed unheard.
// Returns the connection and its request, or an invalid descriptor on a failed accept.
UniqueFd AcceptControl(int listener, DWORD& code);

void SendControlReply(int connection, const ControlReply& reply);
