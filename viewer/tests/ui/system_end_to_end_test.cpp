// The whole system on this machine: the real ORVNTService, in a temporary system root, supervises the
// stand-in engine it finds through the App Paths entry, in network logging; the viewer's window
// connects to the engine's port.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QPushButton>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/ui/support.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

const char* const kIni =
    "[Settings]\r\n"
    "ServiceName=OrvandisSystem\r\n"
    "ProcCount=1\r\n"
    "CheckProcess=0\r\n"
    "[Process0]\r\n"
    "CommandLine = REGISTRYLOG\r\n"
    "WorkingDir=REGISTRY\r\n"
    "PauseEnd=2000\r\n"
    "Restart=Yes\r\n";

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The live processes whose parent is this test (the service's detached process comes back to it).
std::vector<pid_t> LiveChildren()
{
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    std::vector<pid_t> pids;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::istringstream in(ReadAll(task.path() / "children"));
        for (pid_t pid; in >> pid;)
            pids.push_back(pid);
    }
    return pids;
}

// The engine's pids as its log lines name them ("... Orvandis[pid]: ..."), in order of appearance.
std::vector<int> EnginePids(const std::string& pane)
{
    static const std::regex line(R"( Orvandis\[(\d+)\]: )");
    std::vector<int> pids;
    for (auto m = std::sregex_iterator(pane.begin(), pane.end(), line); m != std::sregex_iterator(); ++m)
        if (pids.empty() || pids.back() != std::stoi((*m)[1]))
            pids.push_back(std::stoi((*m)[1]));
    return pids;
}

// A system root with the service host, its INI file and the engine's App Paths entry.
class SystemRoot {
public:
    SystemRoot()
    {
        char pattern[] = "/tmp/orvnt-system-XXXXXX";
        m_root = mkdtemp(pattern);
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        setenv("ORVNT_ROOT", m_root.c_str(), 1);
        fs::create_directories(m_root / "engine");
        fs::copy_file(ORVNT_SERVICE_BINARY, m_root / "ORVNTService");
        fs::copy_file(ORVNT_STANDIN_ENGINE, m_root / "engine/Orvandis.exe");
        // A service's programs get the service manager's environment: the port is the slot's own.
        WriteAll(m_root / "ORVNTService.ini", kIni + std::string("Environment=ORVNT_ENGINE_PORT=") +
                                                  std::to_string(port) + "\r\n");
        WriteAll(m_root / "registry/HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/App Paths/"
                          "Orvandis.exe.key",
                 "=" + (m_root / "engine").string() + "\r\n");
    }
    ~SystemRoot()
    {
        // Killing the service's process hands its processes (each in a group of its own) to this
        // subreaper: kill again until none is left, rather than wait for one that nobody ends.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (std::vector<pid_t> live = LiveChildren(); !live.empty() && std::chrono::steady_clock::now() < deadline;
             live = LiveChildren()) {
            for (pid_t pid : live) {
                kill(-pid, SIGKILL);
                kill(pid, SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        fs::remove_all(m_root);
    }

    // Runs ORVNTService with the arguments; its exit status.
    int Run(std::vector<std::string> args)
    {
        const std::string program = (m_root / "ORVNTService").string();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() const { return ReadAll(m_root / "ORVNTService.log"); }
    const fs::path& Root() const { return m_root; }

    const std::uint16_t port = ClosedPort();

private:
    fs::path m_root;
};
}  // namespace

TEST(SystemEndToEnd, TheEnginesLogReachesTheViewerAcrossABounceAndTheStopLeavesNothing)
{
    SystemRoot system;
    system.Run({"-i"});
    system.Run({"-r", "OrvandisSystem"});
    ASSERT_TRUE(Has(system.Log(), "Service OrvandisSystem installed")) << system.Log();
    ASSERT_TRUE(Has(system.Log(), "Ran service OrvandisSystem.")) << system.Log();
    ASSERT_TRUE(WaitFor([&] { return Accepting(system.port); }, std::chrono::seconds(30))) << system.Log();

    TestDialog t;
    t->Core().ConnectWhenShown(0x7F000001, system.port);
    t->show();
    ASSERT_TRUE(TickUntil(t, [&] { return Count(t.PaneText(), " Orvandis[") >= 2; })) << t.PaneText();
    const int firstEngine = EnginePids(t.PaneText()).front();

    system.Run({"-b", "0"});
    EXPECT_TRUE(Has(system.Log(), "Bounced process 0.")) << system.Log();
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "Connection abandoned."); })) << t.PaneText();
    // The old engine closes its clients a moment before its listening socket: a connection made in
    // between is reset. Such an attempt ends with an error, and the user connects again.
    for (int attempt = 0; attempt < 10 && EnginePids(t.PaneText()).size() < 2; ++attempt) {
        ASSERT_TRUE(WaitFor([&] { return Accepting(system.port); }, std::chrono::seconds(30)));
        const size_t failed = Count(t.PaneText(), "ProcessEvent Error");
        t->ConnectButton()->click();
        ASSERT_TRUE(TickUntil(t, [&] {
            return EnginePids(t.PaneText()).size() == 2 || Count(t.PaneText(), "ProcessEvent Error") > failed;
        })) << t.PaneText();
    }
    ASSERT_EQ(EnginePids(t.PaneText()).size(), 2u) << t.PaneText();
    EXPECT_NE(EnginePids(t.PaneText()).back(), firstEngine) << "a new engine serves the new connection";

    const size_t abandonedBeforeStop = Count(t.PaneText(), "Connection abandoned.");
    system.Run({"-k", "OrvandisSystem"});
    EXPECT_TRUE(Has(system.Log(), "Killed service OrvandisSystem.")) << system.Log();
    ASSERT_TRUE(TickUntil(t, [&] { return Count(t.PaneText(), "Connection abandoned.") == abandonedBeforeStop + 1; }))
        << t.PaneText();
    EXPECT_TRUE(WaitFor([] { return LiveChildren().empty(); }, std::chrono::seconds(30)))
        << "a process outlived the stop";
    EXPECT_FALSE(Accepting(system.port));
    system.Run({"-u"});
    EXPECT_TRUE(Has(system.Log(), "Service OrvandisSystem removed")) << system.Log();
    t->hide();
}

TEST(SystemEndToEnd, AFollowedOutputFileShowsEveryLineOnceWhileTheServiceRotatesIt)
{
    SystemRoot system;
    const fs::path out = fs::path(getenv("ORVNT_ROOT")) / "app.out";
    WriteAll(system.Root() / "ORVNTService.ini",
             "[Settings]\r\nServiceName=OrvandisFollow\r\nProcCount=1\r\nCheckProcess=0\r\n[Process0]\r\n"
             "CommandLine=sh -c \"i=1; while [ $i -le 300 ]; do echo line $i; i=$((i+1)); sleep 0.02; done; exec sleep 600\"\r\n"
             "WorkingDir=" + system.Root().string() + "\r\nOutputFile=app.out\r\nOutputMaxBytes=1000\r\nOutputKeep=20\r\n"
             "PauseStart=0\r\nPauseEnd=200\r\n");
    WriteAll(out, "");
    TestDialog t;
    ASSERT_TRUE(t->Core().OpenLog(out.string(), true));
    system.Run({"-i"});
    system.Run({"-r", "OrvandisFollow"});
    ASSERT_TRUE(TickUntil(t, [&] { return Has(t.PaneText(), "line 300\n"); }, std::chrono::seconds(60)))
        << system.Log() << t.PaneText();
    system.Run({"-k", "OrvandisFollow"});
    system.Run({"-u"});
    const std::string pane = t.PaneText();
    EXPECT_TRUE(fs::exists(out.string() + ".2")) << "the service rotated the file while it was followed";
    size_t at = 0;
    for (int i = 1; i <= 300; ++i) {
        const std::string line = "line " + std::to_string(i) + "\n";
        ASSERT_EQ(Count(pane, line), 1u) << line << pane;
        ASSERT_GE(pane.find(line), at) << "in order: " << line;
        at = pane.find(line) + 1;
    }
    t->Core().FollowLog(false);
}
