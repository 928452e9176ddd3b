#pragma once
// What every way of starting a process works out before the process exists, from CreateProcessA's
// arguments, and what it does once the process exists.
#include <sys/resource.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "winapi/base/unique_fd.h"
#include "winapi/process/process.h"
#include "winapi/process/process_container.h"

struct StartRequest {
    std::string program;  // the file to execute, found
    std::string dir;      // empty: the caller's working directory
    bool hidden = false;
    bool ownSession = false;  // hidden from a host with a terminal: a session, else a process group
    int stdOutput = -1;       // -1: the standard output it would get otherwise
    int stdError = -1;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    std::vector<char*> argv;  // into args and environment, which stay as they are
    std::vector<char*> envp;
    std::shared_ptr<ProcessContainer> container;  // the job it starts in, or null
};

// What the child does before its program, whichever way it is created: worked out once, from the
// request, and carried out by posix_spawn's set-up (SpawnWhole) or by the cloned child itself
// (ProcessStarts). Besides what it names, the child always has every signal at its default and none
// blocked, and no descriptor above the standard streams.
struct ChildSetUp {
    int streams[3] = {-1, -1, -1};  // what becomes descriptor 0, 1, 2; -1: kept
    bool nullByPath = false;        // hidden, but /dev/null is not open: the child opens it for 0-2
    bool ownSession = false;        // a session of its own, else a process group of its own
    const char* dir = nullptr;      // null: the caller's working directory
    bool setLimit = false;          // the descriptor limit the program gets, when not the caller's
    rlimit limit{};
    bool intoJob = false;  // into the request's job before its program (posix_spawn: at once after)
};

// The set-up for a request; it points into the request, which must outlive it.
ChildSetUp PlanChildSetUp(const StartRequest& request);

// ERROR_SUCCESS, or the Windows code of the reason CreateProcessA fails with.
DWORD MakeStartRequest(const char* applicationName, const char* commandLine, DWORD creationFlags,
                       const void* environment, const char* currentDirectory, const STARTUPINFOA* startupInfo,
                       StartRequest& request);

// Starts the request's process with posix_spawn, which returns once its program is loaded; a job it is
// to start in takes it right after (the program may already run). What CreateProcessA returns.
BOOL SpawnWhole(StartRequest& request, PROCESS_INFORMATION* info);

// Whether ProcessStarts can make children that load their programs while the caller goes on (Linux
// 5.9 and x86-64 or arm64, not under the thread sanitizer); without, every start is SpawnWhole.
bool ChildrenCanLoadTogether();

// How long a started child may take to reach its program before it is ended and its start fails with
// WAIT_TIMEOUT: a child stopped (SIGSTOP) before its exec must not hold its starter for good.
constexpr int kLoadBoundMs = 10000;

// /dev/null, opened once for every hidden start: three opens by path in each child cost more than the
// rest of its set-up.
int NullDevice();

// The Windows code for an errno of the child's set-up or exec.
DWORD CodeForSpawnErrno(int err);

// The limit of open descriptors a started program gets; false when it is simply this process's own.
bool StartDescriptorLimit(rlimit& limit);

// Tracks the new process and fills info; the last error set and 0 when no handle can be made.
BOOL Started(pid_t pid, UniqueFd pidfd, PROCESS_INFORMATION* info);

// Sets the last error and returns 0.
BOOL Fail(DWORD code);
