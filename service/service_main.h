#pragma once
// The service's own side: its entry, run by the control dispatcher, and its control handler.
#include "winapi/base/win_types.h"

void ServiceMain(DWORD argc, char** argv);
void ServiceCtrlHandler(DWORD control);
