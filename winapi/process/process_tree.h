#pragma once
// The process tree as /proc shows it.
#include <sys/types.h>

#include <string>
#include <vector>

#include "winapi/base/unique_fd.h"

// The processes whose parent is parent.
std::vector<pid_t> ChildrenOf(pid_t parent);

// Every descendant of root (children, their children, ...), each pinned by a pidfd that was opened
// while it was still below root.
std::vector<UniqueFd> PinDescendants(pid_t root);

// The parent of pid, or -1.
pid_t ParentOf(pid_t pid);

// When the living process pid started (clock ticks since boot): with its pid, what tells it from a
// later process given the same pid. 0 when no process has that pid, or only an ended one not yet reaped.
unsigned long long ProcessStartTime(pid_t pid);

// The living processes (but this one) whose environment holds variable=value.
std::vector<pid_t> MarkedProcesses(const char* variable, const std::string& value);

// Kills every process (that this user may signal) whose environment holds variable=value, again
// until none is left, so that those forked meanwhile go too.
void KillMarkedProcesses(const char* variable, const std::string& value);

// Sends SIGKILL to each pinned process and waits (up to timeoutMs in all) until each has ended.
void KillPinned(const std::vector<UniqueFd>& pinned, int timeoutMs);
