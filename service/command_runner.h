#pragma once
#include "command_line.h"

// Carries out one decided command and writes its result entries.
void RunCommand(const Command& cmd);
