#pragma once
// What the Services console shows of an installed service beyond its registration: its description,
// delayed automatic start and recovery actions, from the Settings section.
#include "settings/settings.h"
#include "winapi/services/service_manager.h"

// Each failure is logged ("ChangeServiceConfig2 (the description) failed, error code = ..."); the
// service stays installed.
void SetServicesConsoleFields(SC_HANDLE service, const Settings& settings);
