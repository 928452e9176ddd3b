#pragma once
#include <sys/types.h>

#include <string>

// Whether a process with this pid exists (a zombie counts as ended).
bool ProcessAlive(pid_t pid);

// Waits until the file exists and holds a pid, then returns it (0 when it never came).
pid_t WaitForPidFile(const std::string& path);
