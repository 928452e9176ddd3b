#pragma once
// A captured standard stream: a pipe whose write end a started program gets as its standard output or
// error, and whose read end the service host keeps and reads.
#include <mutex>

#include "winapi/process/process.h"
#include "winapi/base/win_types.h"
#if defined(_WIN32)
#include "winapi/base/handle.h"
using PipeEnd = UniqueHandle;
#else
#include "winapi/base/unique_fd.h"
using PipeEnd = UniqueFd;
#endif

struct OutputPipe {
    PipeEnd read;   // never blocks; never inherited
    PipeEnd write;  // blocks as a program expects; inherited only through GiveChildStreams
};
DWORD CreateOutputPipe(OutputPipe& pipe);

// Held by every start from before a write end is made inheritable until the program is created and the
// write end closed, so that no other start inherits it (on Windows, where a start inherits every
// inheritable handle; on Linux a start inherits only what it is given, and nothing is held).
std::unique_lock<std::mutex> KeepStartsApart();

// The program started with startup gets output and error (either may be null: what it gets without
// capture) as its standard output and error.
void GiveChildStreams(STARTUPINFOA& startup, const PipeEnd* output, const PipeEnd* error);
