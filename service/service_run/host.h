#pragma once
// The service host's state: made once by main, handed by reference to whatever needs it, and held
// until the program ends. Nothing reaches for it; the log alone knows its path by itself (SetLogPath).
#include <string>

#include "settings/host_paths.h"
#include "output/output_capture.h"
#include "settings/settings.h"
#include "supervision/supervision.h"
#include "winapi/base/win_types.h"

struct Host {
    HostPaths paths;
    Settings settings;
    OutputCapture output;
    // Last: it ends the processes, whose output the capture is still reading, before anything else goes.
    Supervision supervision{paths, output};
};
