#pragma once
#include "commands/command_line.h"

struct Host;

// Carries out one decided command and writes its result entries. The program's exit status: 0, except
// for the status command (-s), which reports through it.
int RunCommand(Host& host, const Command& cmd);
