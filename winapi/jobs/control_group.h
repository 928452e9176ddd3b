#pragma once
// Control groups of the kernel's unified hierarchy (cgroup v2), as the jobs use them. A process cannot
// leave its group by forking, by a session of its own or by rewriting its environment: only a writer of
// the group's cgroup.procs and of its common ancestor's can move it, and cgroup.kill ends every process
// of a group and of the groups below it at once.
#include <sys/types.h>

#include <string>
#include <vector>

#include "winapi/base/win_types.h"

// Where the unified hierarchy is mounted (/sys/fs/cgroup, or /sys/fs/cgroup/unified beside the
// controllers' own hierarchies); empty when it is not mounted.
std::string ControlGroupMount();

// The group of this process, as a path in the file system; empty when it has none in the hierarchy.
std::string OwnControlGroup();

// Whether groups can be made and ended here: the hierarchy is mounted and writable, and it has
// cgroup.kill (Linux 5.14). Asked once.
bool ControlGroupsUsable();

// Makes the group (the folder) when it is not there. 0, or the Windows code of the failure.
DWORD MakeControlGroup(const std::string& path);

// Moves the process into the group. 0, or the Windows code of the failure.
DWORD MoveIntoControlGroup(const std::string& path, pid_t pid);

// The processes of the group and of every group below it.
std::vector<pid_t> ControlGroupProcesses(const std::string& path);

// Ends every process of the group and of the groups below it (cgroup.kill), and waits up to timeoutMs
// until none is left. The number of processes there were; -1 when the group cannot be ended.
int KillControlGroup(const std::string& path, int timeoutMs);

// Removes the group and the groups below it once they are empty. 0, or the code of the failure.
DWORD RemoveControlGroup(const std::string& path);

// Writes a control file of the group ("memory.max", "pids.max", "cpu.max", ...). For a controller's
// file, the controller is first enabled for the groups below the parent (its cgroup.subtree_control);
// ERROR_NOT_SUPPORTED when the hierarchy does not offer it here.
DWORD WriteControlFile(const std::string& group, const char* file, const std::string& value);

// A value of a "key value" file of the group (cpu.stat, memory.events); 0 when it is not there.
unsigned long long ControlFileValue(const std::string& group, const char* file, const char* key);
