#pragma once
// -e N: an administrator holds process N of the running service: it is ended and stays ended, through
// prompt restart and the CheckProcess pass, until -b N (or -b 127) or the service's next start.
#include <cstdint>

struct Host;

// The exit status: done once the service shows the process held; a usage error for a number that
// names no process -b could restart; a failure (logged) otherwise.
int HoldProcess(const Host& host, std::int32_t n);
