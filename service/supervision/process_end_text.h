#pragma once
// Why a process ended, in words, for the log and -s: "exit status 1", "signal 11 (SIGSEGV), core
// dumped"; on Windows the exit code, with its name where it is a known NTSTATUS ("exit code 0xC0000005,
// access violation").
#include <cstdint>
#include <string>

#include "winapi/base/win_types.h"

// How the ended process behind handle ended.
std::string ProcessEndText(HANDLE process);

// A run's length: "0.4 s", "59.0 s", "2 min 5 s", "3 h 4 min".
std::string RunLengthText(std::int64_t ms);
