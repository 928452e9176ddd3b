#pragma once
// The real ORVNTService in a temporary system root, run the way an administrator runs it. The root
// holds the program, its INI file and log, and "events", where the supervised stand-ins write
// "start N pid", "child N pid" and "quit N pid".
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "platform/win_types.h"

struct ServiceEvent {
    std::string kind;
    int slot;
    pid_t pid;
};

class ServiceFixture {
public:
    // ini may name the root as "$ROOT" and a supervised stand-in for slot N as "$STANDIN(N)".
    explicit ServiceFixture(const std::string& ini);
    ~ServiceFixture();
    ServiceFixture(const ServiceFixture&) = delete;
    ServiceFixture& operator=(const ServiceFixture&) = delete;

    std::string operator/(const std::string& name) const { return m_root / name; }
    int Run(const std::vector<std::string>& args) const;
    int RunAs(unsigned uid, const std::vector<std::string>& args) const;
    // Runs the program (as uid, or -1: as the caller) keeping what it prints.
    int RunCapturing(const std::vector<std::string>& args, ProgramOutput& output, int uid = -1) const;

    // The log's messages written since the last call, without time stamps and line ends.
    std::vector<std::string> NewMessages();
    std::vector<ServiceEvent> Events() const;
    // The pids of the processes started into slot n, oldest first.
    std::vector<pid_t> Starts(int slot) const;
    // Waits until count processes in all have been started.
    bool WaitForStarts(size_t count) const;

    // Through the service manager layer: the service's current state (0 when not running) and a control.
    DWORD State(const std::string& service) const;
    DWORD Control(const std::string& service, DWORD code) const;

    // Every process this test started has ended: the stand-ins, their children and the service's process.
    bool NothingLeftRunning() const;

private:
    TempDir m_root;
    std::string m_exe;
    size_t m_seenLogBytes = 0;
};
