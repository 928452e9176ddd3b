#pragma once

#include <string>
#include <vector>

struct Host;

// What the service manager's start of the program does: supervision, then the control dispatcher.
// Returns once the service has stopped or the dispatcher has failed, with the exit status: 0 served
// (or run from a console with no words), 2 words that are no command (logged as such), 1 a failure.
int RunServiceStartPath(Host& host, const std::vector<std::string>& words);
