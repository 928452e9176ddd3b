#pragma once
// Starts made one after another whose programs load at the same time. CreateProcessA returns only once
// the new program is loaded (or has failed to load), and that wait is most of a start. Here each
// process is created before the next, in the order of the calls, and only Finish waits for its program.
#include <cstddef>
#include <memory>
#include <vector>

#include "winapi/process/process.h"

class ProcessStarts {
public:
    ProcessStarts();
#if !defined(_WIN32)
    // One start waited for at once (CreateProcessA): a caller that is root waits inside the clone, as
    // posix_spawn does, which is faster for one start; nobody less than root can stop a child of root's
    // before its program. Anyone else's child is waited for within the bound, as in a run.
    struct OneStart {};
    explicit ProcessStarts(OneStart);
#endif
    // Waits for every start that was not finished and ends its process: nothing would refer to it.
    ~ProcessStarts();
    ProcessStarts(const ProcessStarts&) = delete;
    ProcessStarts& operator=(const ProcessStarts&) = delete;

    // CreateProcessA's arguments; the number to give Finish.
    std::size_t Start(const char* applicationName, char* commandLine, BOOL inheritHandles, DWORD creationFlags,
                      void* environment, const char* currentDirectory, const STARTUPINFOA* startupInfo);
    // What CreateProcessA would have returned for that start (the last error set on failure), once its
    // program is loaded. Once per start.
    BOOL Finish(std::size_t start, PROCESS_INFORMATION* info);

private:
    struct Pending;
    std::vector<std::unique_ptr<Pending>> m_starts;
    bool m_waitInClone = false;
};
