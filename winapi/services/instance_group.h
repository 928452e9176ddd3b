#pragma once
// The control group of a service's instance: made by the starter (root) before the service's process
// exists, which enters its leaf "host" before its program runs; the jobs the service makes go beside
// that leaf. The group is root's; for a service under an account, its inside is delegated to the
// account as systemd's Delegate= does (the folder and its cgroup.procs, cgroup.subtree_control and
// cgroup.threads), so the service can arrange its own processes in groups of its own, while none of
// them can leave the instance's group (that takes a write to a group above it, which is root's) and
// only root ends it. Where no control group can be made, none is: the instance's marker variable finds
// what it left.
#include <sys/types.h>

#include <string>

#include "winapi/base/win_types.h"

// Makes the instance's group and its host leaf and records the group beside the instance folder
// (run-<id>.job, the starter's). group is empty, and 0 returned, where no control group can be made.
DWORD CreateInstanceGroup(const std::string& instanceDir, bool delegate, uid_t uid, gid_t gid, std::string& group);

// Where the starter makes instance groups: below its own group when systemd delegated that to it (a
// unit with Delegate=yes), else at the hierarchy's top, so that a start from a login session's shell
// does not end with the session. "orvnt.services" in either.
std::string InstanceGroupBase();

// The host leaf a service's process enters.
std::string InstanceHostGroup(const std::string& group);

// Ends every process left in the instance's group and removes it with its record. The number of
// processes it ended; 0 when there was no group (or the caller cannot read its record).
int EndInstanceGroup(const std::string& instanceDir);

// The processes in the instance's group; -1 when it has none the caller can read.
int InstanceGroupProcessCount(const std::string& instanceDir);
