#pragma once
#if defined(_WIN32)
// Windows keeps no ended child waiting to be reaped: nothing to do.
inline void BlockChildSignals() {}

class OrphanReaper {};
#else
// Reaps the host's ended children as they end: descendants of its processes come back to it as a
// child subreaper and would otherwise stay zombies until the next supervision check. It waits on
// SIGCHLD alone, so it never wakes while nothing ends.
#include <thread>

#include "winapi/base/unique_fd.h"

// SIGCHLD must reach the reaper only: call before the process starts any thread.
void BlockChildSignals();

class OrphanReaper {
public:
    OrphanReaper();
    ~OrphanReaper();
    OrphanReaper(const OrphanReaper&) = delete;
    OrphanReaper& operator=(const OrphanReaper&) = delete;

private:
    void Run();
    UniqueFd m_children;  // signalfd for SIGCHLD
    UniqueFd m_stop;      // eventfd
    std::thread m_thread;
};
#endif
