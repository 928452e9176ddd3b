#include "support/service_fixture.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "winapi/errors/errors.h"
#include "support/files.h"
#include "winapi/process/process_tree.h"
#include "support/processes.h"
#include "support/run_program.h"
#include "winapi/services/service_manager.h"
#include "support/wait_until.h"

namespace {
std::string Replace(std::string text, const std::string& what, const std::string& with)
{
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + with.size()))
        text.replace(p, what.size(), with);
    return text;
}

// The stand-in's script after what it writes first.
std::string StandIn(const std::string& root, int slot, const std::string& first = "")
{
    std::string n = std::to_string(slot), events = root + "/events";
    return "sh -c \"" + first + "echo start " + n + " $$ >> " + events + "; trap 'echo quit " + n + " $$ >> " +
           events + "; exit 0' TERM; sleep 1000 & echo child " + n + " $! >> " + events + "; wait\"";
}

// A stand-in that ignores the quit request: only the end after its grace stops it.
std::string DeafStandIn(const std::string& root, int slot)
{
    std::string n = std::to_string(slot), events = root + "/events";
    return "sh -c \"trap '' TERM; echo start " + n + " $$ >> " + events + "; while :; do sleep 1; done\"";
}

// A stand-in that notes the quit request at once and takes a minute to end after it.
std::string SlowStandIn(const std::string& root, int slot)
{
    std::string n = std::to_string(slot), events = root + "/events";
    return "sh -c \"echo start " + n + " $$ >> " + events + "; trap 'echo quit " + n + " $$ >> " + events +
           "; sleep 60; exit 0' TERM; sleep 1000 & wait\"";
}

constexpr const char* kTalk = "echo out 1; echo err 1 >&2; echo out 2; echo err 2 >&2; ";
constexpr const char* kLines = "i=0; while [ $i -lt 2000 ]; do echo line $i; i=$((i+1)); done; ";

std::string QuickStandIn(const std::string& root, int slot, const std::string& first = "")
{
    return "sh -c \"" + first + "echo start " + std::to_string(slot) + " $$ >> " + root + "/events; exit 3\"";
}

// The root stays reachable for other users, for the tests that run the program as one.
void OpenUp(const std::string& path) { chmod(path.c_str(), 0755); }
}  // namespace

ServiceFixture::ServiceFixture(const std::string& ini, const char* program)
{
    // The service's process is started detached; as a child subreaper this test gets it back to reap.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    setenv("ORVNT_ROOT", m_root.path().c_str(), 1);
    OpenUp(m_root.path());
    m_exe = m_root / "ORVNTService";
    CopyExecutable(program ? program : ORVNT_SERVICE_BINARY, m_exe);
    OpenUp(m_exe);
    std::string text = Replace(ini, "$ROOT", m_root.path());
    for (int slot = 0; slot < 128; ++slot)
    {
        text = Replace(text, "$STANDIN(" + std::to_string(slot) + ")", StandIn(m_root.path(), slot));
        text = Replace(text, "$QUICK(" + std::to_string(slot) + ")", QuickStandIn(m_root.path(), slot));
        text = Replace(text, "$TALKER(" + std::to_string(slot) + ")", StandIn(m_root.path(), slot, kTalk));
        text = Replace(text, "$QUICKTALKER(" + std::to_string(slot) + ")", QuickStandIn(m_root.path(), slot, kTalk));
        text = Replace(text, "$LINES(" + std::to_string(slot) + ")", StandIn(m_root.path(), slot, kLines));
        text = Replace(text, "$DEAF(" + std::to_string(slot) + ")", DeafStandIn(m_root.path(), slot));
        text = Replace(text, "$SLOW(" + std::to_string(slot) + ")", SlowStandIn(m_root.path(), slot));
    }
    WriteFile(m_root / "ORVNTService.ini", text);
}

void ServiceFixture::InstallEngine()
{
    const std::string engine = m_root / "Orvandis.exe", events = m_root / "events";
    WriteFile(engine, "#!/bin/sh\necho \"$*\" >> engine-args\necho start 0 $$ >> " + events +
                          "\ntrap 'echo quit 0 $$ >> " + events + "; exit 0' TERM\nwhile :; do sleep 1; done\n");
    chmod(engine.c_str(), 0755);
    const std::string folder = m_root / "registry/HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/App Paths";
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/Orvandis.exe.key", "=" + engine + "\n");
}

ServiceFixture::~ServiceFixture()
{
    // A failed test may leave the service running: its process came back to this subreaper.
    for (pid_t child : ChildrenOf(getpid()))
        kill(-child, SIGKILL);
    for (const ServiceEvent& e : Events())
        kill(-e.pid, SIGKILL);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

int ServiceFixture::Run(const std::vector<std::string>& args) const { return RunProgram(m_exe, args, m_root.path()); }

int ServiceFixture::RunAs(unsigned uid, const std::vector<std::string>& args) const
{
    return RunProgramAs(uid, m_exe, args, m_root.path());
}

int ServiceFixture::RunCapturing(const std::vector<std::string>& args, ProgramOutput& output, int uid) const
{
    return RunProgramCapturing(uid, m_exe, args, m_root.path(), output);
}

bool ServiceFixture::NothingLeftRunning() const
{
    return WaitUntil([&] {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        for (const ServiceEvent& e : Events())
            if (ProcessAlive(e.pid))
                return false;
        // The service's own process came back to this subreaper: none of it may be left.
        for (pid_t child : ChildrenOf(getpid()))
            if (ProcessAlive(child))
                return false;
        return true;
    });
}
