#include "winapi/process/output_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "winapi/errors/errors.h"

DWORD CreateOutputPipe(OutputPipe& pipe)
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return WinErrorFromErrno(errno);
    pipe.read.Reset(ends[0]);
    pipe.write.Reset(ends[1]);
    if (fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0)
        return WinErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

std::unique_lock<std::mutex> KeepStartsApart() { return {}; }

void GiveChildStreams(STARTUPINFOA& startup, const PipeEnd* output, const PipeEnd* error)
{
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.stdOutputFd = output ? output->Get() : -1;
    startup.stdErrorFd = error ? error->Get() : -1;
}
