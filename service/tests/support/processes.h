#pragma once
#include <sys/types.h>

#include <functional>
#include <string>

// Whether a process with this pid exists (a zombie counts as ended).
bool ProcessAlive(pid_t pid);

// Waits until the file exists and holds a pid, then returns it (0 when it never came).
pid_t WaitForPidFile(const std::string& path);

// The pid of the service's process among this test's children (they come back to it as the child
// subreaper), or 0 when there is none.
pid_t ServiceHostPid();

// Runs body in a child process as the user and group uid (as a service's account would); its result
// is the child's exit status (100: the user could not be taken on).
int InChildAs(unsigned uid, const std::function<int()>& body);
