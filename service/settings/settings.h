#pragma once
// The Settings section of the INI file, read once at every start of the program.
#include <cstdint>
#include <string>

// Far beyond any real INI file; a ProcCount above it is a typing error (one million took the service past
// the service manager's start wait while it started processes), refused before any process is started.
constexpr std::int32_t kMostProcesses = 4096;

struct Settings {
    std::string serviceName = "ORVNTService";
    std::int32_t procCount = 0;
    std::string accountName;
    std::string accountPassword;  // passed to the service's creation only; never logged
    bool systemLog = true;        // entries also go to the system's log (SystemLog, default Yes)
    std::string umask;            // UMask as written: octal; empty keeps the service manager's 022
    // What the Services console shows, set at -i: Description, DelayedAutoStart, and the recovery
    // actions (RecoveryRestarts restarts, each RecoveryDelaySeconds after the failure, the count of
    // failures reset after RecoveryResetSeconds without one). Malformed numbers keep their defaults.
    std::string description = kServiceDescription;
    bool delayedAutoStart = false;
    std::int32_t recoveryRestarts = 2;
    std::int32_t recoveryDelaySeconds = 60;
    std::int32_t recoveryResetSeconds = 86400;

    static constexpr const char* kServiceDescription = "Orvandis service host: starts the Orvandis engine's processes and keeps them running";
};

// The mask UMask gives: false when text is not an octal number up to 0777.
bool ParseUmask(const std::string& text, unsigned& mask);

// Reads ServiceName, ProcCount, AccountUsername, AccountPassword, SystemLog, UMask and the Services
// console's keys, in this order.
Settings ReadSettings(const std::string& iniPath);

// A key of section Process<n>, read afresh from the INI file at every call: a changed key takes effect
// at the slot's next start, end or check.
std::string ProcessKey(const std::string& iniPath, std::int32_t n, const char* key, const char* def);

// Logs that the INI file is in an encoding this build cannot read, rather than run on defaults silently.
void WarnOfUnreadableIni(const std::string& iniPath);
