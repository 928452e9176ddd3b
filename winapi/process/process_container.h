#pragma once
// What a new process can be started into before its program runs: a job (winapi/jobs), which the
// process area knows only as this.
#include <sys/types.h>

#include <string>

#include "winapi/kernel/kernel_object.h"

class ProcessContainer : public KernelObject {
public:
    // A descriptor open for writing on the control group's cgroup.procs, into which the child writes
    // "0" to move itself before its exec; -1 when the container is not a control group.
    virtual int EntryDescriptor() const = 0;
    // The control group's folder, opened, for a child created straight into it (clone3's
    // CLONE_INTO_CGROUP, which costs less than the child moving itself); -1 when not a control group.
    virtual int GroupDescriptor() const = 0;
    // "NAME=value" the child's environment carries, so that its descendants can be found; may be empty.
    virtual std::string EnvironmentEntry() const = 0;
    // The process is in it now (pid already moved by its child), or must be put into it (moved false:
    // it was started whole, without a child of ours to move itself). 0, or the Windows code of why not.
    virtual DWORD Entered(pid_t pid, bool moved) = 0;

    Acquisition TryAcquire() override { return Acquisition::kNone; }
    void AddWakeDescriptors(std::vector<pollfd>&) override {}
};
