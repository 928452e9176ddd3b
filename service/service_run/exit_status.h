#pragma once
// What every command exits with, the same on Linux and Windows.
enum ExitStatus : int {
    kExitDone = 0,        // done; -s: the service runs
    kExitFailed = 1,      // understood, and failed: the log (and, from a terminal, standard error) says why
    kExitUsage = 2,       // not a command, or a bad argument: nothing was done
    kExitNotRunning = 3,  // -s: the service is stopped or not installed
    kExitHostDead = 4,    // -s: the service's host died and left processes of its own running
};
