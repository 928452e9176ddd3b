#pragma once
// The service host's state: made once by main, handed by reference to whatever needs it, and held
// until the program ends. Nothing reaches for it; the log alone knows its path by itself (SetLogPath).
#include <string>

#include "host_paths.h"
#include "output/output_capture.h"
#include "process_table.h"
#include "restart_watch.h"
#include "settings.h"
#include "slot_status.h"
#include "winapi/base/win_types.h"

struct Host {
    HostPaths paths;
    Settings settings;
    ProcessTable table;
    SlotStatusBoard status;
    OutputCapture output;
    RestartWatch restarts;
};
