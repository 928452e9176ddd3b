#pragma once
// The viewer program: DPI awareness, the skinned main dialog run modally, then the end.
class CViewerApp {
public:
    // Runs the whole program; false, as there is nothing more to run afterwards.
    bool InitInstance();
};
