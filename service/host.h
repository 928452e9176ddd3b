#pragma once
// The service host's process-wide state, set up once at start and held until the program ends.
#include <string>

#include "host_paths.h"
#include "output/output_capture.h"
#include "process_table.h"
#include "settings.h"
#include "slot_status.h"
#include "winapi/base/win_types.h"

struct Host {
    HostPaths paths;
    Settings settings;
    ProcessTable table;
    SlotStatusBoard status;
    OutputCapture output;
};

Host& TheHost();
