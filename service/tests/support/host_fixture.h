#pragma once
// A service host set up in a temporary system root: its INI file and log there, and a process table
// of ProcCount slots. The INI text may name the root as "$ROOT".
#include <string>

#include "host.h"
#include "support/system_root_fixture.h"

class HostFixture {
public:
    explicit HostFixture(const std::string& ini);
    ~HostFixture();
    SystemRootFixture sys;
    Host state;  // the host the supervisor's operations are given
    std::string Log() const;
    std::string IniPath() const;
    // Rewrites the INI file, with "$ROOT" standing for the system root; process keys are read afresh
    // at every use.
    void SetIni(const std::string& ini) const;
};
