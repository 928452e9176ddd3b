#pragma once
// The viewer program: DPI awareness, the skinned main dialog run modally, then the end.
#include <optional>

#include "shell/server_argument.h"

class CViewerApp {
public:
    // Runs the whole program; false, as there is nothing more to run afterwards. With a server, the
    // window connects to it once it is shown.
    bool InitInstance(const std::optional<ServerArgument>& server = std::nullopt);
};
