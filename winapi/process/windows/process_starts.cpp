#include "winapi/process/process_starts.h"

// CreateProcess maps the program before it returns and its loading goes on in the new process: there is
// no wait to overlap, so each start is made whole at once.
struct ProcessStarts::Pending {
    BOOL created = 0;
    DWORD error = ERROR_SUCCESS;
    PROCESS_INFORMATION info{};
    bool finished = false;
};

ProcessStarts::ProcessStarts() = default;

ProcessStarts::~ProcessStarts()
{
    for (const auto& start : m_starts) {
        if (start->finished || !start->created)
            continue;
        TerminateProcess(start->info.hProcess, 1);
        CloseHandle(start->info.hProcess);
        if (start->info.hThread != nullptr)
            CloseHandle(start->info.hThread);
    }
}

std::size_t ProcessStarts::Start(const char* applicationName, char* commandLine, BOOL inheritHandles,
                                 DWORD creationFlags, void* environment, const char* currentDirectory,
                                 const STARTUPINFOA* startupInfo)
{
    auto start = std::make_unique<Pending>();
    start->created = CreateProcessA(applicationName, commandLine, nullptr, nullptr, inheritHandles, creationFlags,
                                    environment, currentDirectory, const_cast<STARTUPINFOA*>(startupInfo), &start->info);
    if (!start->created)
        start->error = GetLastError();
    m_starts.push_back(std::move(start));
    return m_starts.size() - 1;
}

BOOL ProcessStarts::Finish(std::size_t number, PROCESS_INFORMATION* info)
{
    if (number >= m_starts.size() || m_starts[number]->finished || info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Pending& start = *m_starts[number];
    start.finished = true;
    if (!start.created) {
        SetLastError(start.error);
        return 0;
    }
    *info = start.info;
    return 1;
}
