#pragma once
// The real ORVNTService in a temporary folder, run the way an administrator runs it. The folder holds
// the program, its INI file and log, and "events", where the supervised stand-ins write "start N pid",
// "child N pid" (Linux) and "quit N pid". On Linux the folder is also the system root, with the service
// manager's database; on Windows the service manager is the system's, and the fixture stops and
// removes the services its INI file names when it ends.
#include <sys/types.h>

#include <set>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "winapi/base/win_types.h"

struct ServiceEvent {
    std::string kind;
    int slot;
    pid_t pid;
};

// Three slots, each a stand-in, in a service named Demo. PauseEnd leaves a loaded machine ample time to
// let the stand-ins write their "quit" line.
inline constexpr const char* kThreeSlots = "[Settings]\nServiceName=Demo\nProcCount=3\nCheckProcess=0\n"
                                           "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\nPauseEnd=500\n"
                                           "[Process1]\nCommandLine=$STANDIN(1)\nPauseStart=0\nPauseEnd=500\n"
                                           "[Process2]\nCommandLine=$STANDIN(2)\nPauseStart=0\nPauseEnd=500\n";

// The quits and starts since event number from, as "quit N" and "start N". Quits are listed as the
// stand-ins wrote them (the PauseEnd wait between two ends orders them); a run of starts, which can
// race to write, is listed in the order the processes were created: on Linux the order of their pids;
// Windows gives pids in no order, and there a run is listed by slot number.
std::vector<std::string> EventKinds(const std::vector<ServiceEvent>& events, size_t from);

class ServiceFixture {
public:
    // ini may name the root as "$ROOT", a supervised stand-in for slot N as "$STANDIN(N)", and one that
    // notes its start and ends at once with status 3 as "$QUICK(N)"; one that ignores the quit request
    // (on Windows: never reads its message queue), so that only the termination ends it, as "$DEAF(N)";
    // one that notes the request ("quit N") at once but takes a minute to end, as "$SLOW(N)".
    // "$TALKER(N)" is a stand-in that
    // first writes "out 1", "err 1", "out 2", "err 2" (a line each, "out" to its standard output, "err"
    // to its standard error, in this order); "$LINES(N)" one that first writes "line 0" to "line 1999"; "$QUICKTALKER(N)"
    // writes as "$TALKER(N)" does, then notes its start and ends with status 3.
    // program: the service host's program to run (null: the one built; a test build of it on a faster
    // clock, for one).
    explicit ServiceFixture(const std::string& ini, const char* program = nullptr);
    ~ServiceFixture();
    ServiceFixture(const ServiceFixture&) = delete;
    ServiceFixture& operator=(const ServiceFixture&) = delete;

    std::string operator/(const std::string& name) const { return m_root / name; }
    // Puts a stand-in engine in the folder as Orvandis.exe and names it in the engine's App Paths key
    // (removed again with the fixture, on Windows). The engine notes its starts and quits as slot 0's,
    // and appends its arguments to "engine-args" in its working folder.
    void InstallEngine();
    int Run(const std::vector<std::string>& args) const;
    int RunAs(unsigned uid, const std::vector<std::string>& args) const;  // Linux only
    // Runs the program (as uid, or -1: as the caller) keeping what it prints.
    int RunCapturing(const std::vector<std::string>& args, ProgramOutput& output, int uid = -1) const;

    // The log's messages written since the last call, without time stamps and line ends.
    std::vector<std::string> NewMessages();
    std::vector<ServiceEvent> Events() const;
    // The pids of the processes started into slot n, oldest first.
    std::vector<pid_t> Starts(int slot) const;
    // Waits until count processes in all have been started.
    bool WaitForStarts(size_t count) const;

    // Through the service manager layer: the service's current state (0 when it cannot be asked; a start in progress waited out) and a control.
    DWORD State(const std::string& service) const;
    DWORD Control(const std::string& service, DWORD code) const;

    // Every process this test started has ended: the stand-ins, their children and the service's process.
    bool NothingLeftRunning() const;

private:
    TempDir m_root;
    std::string m_exe;
    size_t m_seenLogBytes = 0;
#if defined(_WIN32)
    void NoteServiceProcesses() const;
    std::vector<std::string> m_services;
    mutable std::set<unsigned long> m_servicePids;  // every process the service manager ran them in
    bool m_engineInstalled = false;
#endif
};
