#pragma once
// The service's own side: its entry, run by the control dispatcher, and its control handler.
#include "winapi/base/win_types.h"

struct Host;

// The host that ServiceMain and the handler serve, named before the dispatcher runs (Windows passes
// them no context); null after it has returned.
void ServeHost(Host* host);

void ServiceMain(DWORD argc, char** argv);
void ServiceCtrlHandler(DWORD control);
