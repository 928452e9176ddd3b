#pragma once

#include <string>
#include <vector>

struct Host;

// What the service manager's start of the program does: supervision, then the control dispatcher.
// Returns once the service has stopped or the dispatcher has failed. words: the program's arguments,
// which are no command; from a console, where nothing is served, they are logged as such.
void RunServiceStartPath(Host& host, const std::vector<std::string>& words);
