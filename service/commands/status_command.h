#pragma once
// ORVNTService -s: the service's state and one line per slot on standard output, from what the running
// service publishes. The one option that prints, and the one that writes no log entry.
#include <string>

// Exit status: 0 when the service runs, 3 when it is stopped or not installed, 4 when its host died and
// left processes running, 1 on another failure (with a one-line reason on standard error). With json,
// one JSON object instead of the lines (see the operator's guide).
int ShowServiceStatus(const std::string& serviceName, bool json = false);
