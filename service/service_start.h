#pragma once

struct Host;

// What the service manager's start of the program does: supervision, then the control dispatcher.
// Returns once the service has stopped or the dispatcher has failed.
void RunServiceStartPath(Host& host);
