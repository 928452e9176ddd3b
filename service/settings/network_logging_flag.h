#pragma once
// Process-wide: off at start, set by a CommandLine that asks for network logging, never cleared.

void SetNetworkLoggingFlag();
bool NetworkLoggingFlag();
