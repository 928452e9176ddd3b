#include "winapi/process/output_pipe.h"

#include <atomic>
#include <string>

namespace {
std::mutex g_startLock;
std::atomic<unsigned long> g_pipeCount{0};
}  // namespace

DWORD CreateOutputPipe(OutputPipe& pipe)
{
    // An anonymous pipe cannot be read overlapped: a named one with a name no one else has, one
    // instance, local only, whose writing end is opened at once.
    const std::string name = "\\\\.\\pipe\\ORVNTService-output-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++g_pipeCount);
    const DWORD openMode = PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE;
    HANDLE read = CreateNamedPipeA(name.c_str(), openMode, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                   1, 0, 64 * 1024, 0, nullptr);
    if (read == INVALID_HANDLE_VALUE && GetLastError() == ERROR_INVALID_PARAMETER)  // a system without the flag
        read = CreateNamedPipeA(name.c_str(), openMode, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 0,
                                64 * 1024, 0, nullptr);
    if (read == INVALID_HANDLE_VALUE)
        return GetLastError();
    pipe.read = UniqueHandle(read);
    pipe.write = UniqueHandle(
        CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!pipe.write.Valid()) {
        const DWORD rc = GetLastError();
        pipe.read.Reset();
        return rc;
    }
    return ERROR_SUCCESS;
}

std::unique_lock<std::mutex> KeepStartsApart() { return std::unique_lock<std::mutex>(g_startLock); }

void GiveChildStreams(STARTUPINFOA& startup, const PipeEnd* output, const PipeEnd* error)
{
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = output ? output->Get() : nullptr;
    startup.hStdError = error ? error->Get() : nullptr;
    for (HANDLE end : {startup.hStdOutput, startup.hStdError})
        if (end != nullptr)
            SetHandleInformation(end, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
}
