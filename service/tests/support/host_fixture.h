#pragma once
// A service host set up in a temporary system root: its INI file and log there, and its supervision
// of ProcCount slots running, on clock (the steady clock when null). The INI text may name the root as
// "$ROOT".
#include <string>

#include "service_run/host.h"
#include "support/system_root_fixture.h"
#include "supervision/supervision_clock.h"

class HostFixture {
public:
    explicit HostFixture(const std::string& ini, SupervisionClock* clock = nullptr);
    ~HostFixture();
    SystemRootFixture sys;
    Host state;  // the host the supervisor's operations are given
    std::string Log() const;
    std::string IniPath() const;
    // Rewrites the INI file, with "$ROOT" standing for the system root; process keys are read afresh
    // at every use.
    void SetIni(const std::string& ini) const;
};
