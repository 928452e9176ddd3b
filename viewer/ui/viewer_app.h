#pragma once
// The viewer program: DPI awareness, the skinned main dialog run modally, then the end.
#include "shell/viewer_arguments.h"

class CViewerApp {
public:
    // Runs the whole program; false, as there is nothing more to run afterwards. With a server, the
    // window connects to it once it is shown.
    bool InitInstance(const ViewerArguments& arguments = {});
};
