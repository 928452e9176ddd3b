#pragma once
// The viewer's dialog template as Windows takes it (DLGTEMPLATE and its items, in memory), built from
// the same table the Qt window is built from.
#include <windows.h>

#include <vector>

#include "shell/dialog_template.h"

// The window class of the Server Log pane (the pane window registers it).
inline constexpr const wchar_t* kLogPaneClass = L"OrvandisLogPane";

// A DWORD-aligned buffer for CreateDialogIndirectParamW.
std::vector<WORD> BuildDialogMemory(const DialogTemplate& t);
