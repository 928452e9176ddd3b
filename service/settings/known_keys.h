#pragma once
// Every key of the INI file that some part of the service host reads: the typo check, --help's manual
// page and the guide's table hold to this list.
#include <cstddef>

inline constexpr const char* kSettingsKeys[] = {
    "ServiceName", "ProcCount",        "AccountUsername",  "AccountPassword",      "CheckProcess",         "SystemLog",
    "Description", "DelayedAutoStart", "RecoveryRestarts", "RecoveryDelaySeconds", "RecoveryResetSeconds", "UMask",
};

inline constexpr const char* kProcessKeys[] = {
    "CommandLine",    "WorkingDir",    "UserInterface", "PauseStart",   "PauseEnd",     "Restart",       "RestartDelay",
    "OutputFile",     "ErrorFile",     "OutputMaxBytes", "OutputKeep",  "Environment",  "MemoryLimitMB", "CpuPercent",
    "MaxProcesses",   "HealthCheck",   "HealthInterval", "HealthTimeout", "HealthRetries",
};
