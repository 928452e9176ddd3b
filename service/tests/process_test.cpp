#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "winapi/errors/errors.h"
#include "support/files.h"
#include "winapi/process/process.h"
#include "winapi/process/process_starts.h"
#include "winapi/process/process_tree.h"
#include "support/processes.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {
struct Started {
    BOOL ok;
    DWORD error;
    PROCESS_INFORMATION pi;
};

STARTUPINFOA Startup(unsigned short show)
{
    STARTUPINFOA si{};
    si.cb = 68;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = show;
    return si;
}

Started Start(const std::string& commandLine, const char* dir = nullptr, unsigned short show = SW_HIDE)
{
    const STARTUPINFOA si = Startup(show);
    Started s{};
    s.ok = CreateProcessA(nullptr, commandLine.c_str(), nullptr, nullptr, 1, NORMAL_PRIORITY_CLASS, nullptr, dir, &si,
                          &s.pi);
    s.error = s.ok ? 0 : GetLastError();
    return s;
}

// The same start made as one of a run of starts whose programs load together.
Started StartInRun(const std::string& commandLine, const char* dir = nullptr, unsigned short show = SW_HIDE)
{
    const STARTUPINFOA si = Startup(show);
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    ProcessStarts starts;
    const std::size_t number = starts.Start(nullptr, line.data(), 1, NORMAL_PRIORITY_CLASS, nullptr, dir, &si);
    Started s{};
    s.ok = starts.Finish(number, &s.pi);
    s.error = s.ok ? 0 : GetLastError();
    return s;
}

using StartWay = Started (*)(const std::string&, const char*, unsigned short);

class ProcessStart : public testing::TestWithParam<StartWay> {
protected:
    Started Run(const std::string& commandLine, const char* dir = nullptr, unsigned short show = SW_HIDE)
    {
        return GetParam()(commandLine, dir, show);
    }
};

INSTANTIATE_TEST_SUITE_P(Ways, ProcessStart, testing::Values(&Start, &StartInRun),
                         [](const testing::TestParamInfo<StartWay>& info) {
                             return info.param == &Start ? "Alone" : "InARun";
                         });

DWORD WaitForExit(HANDLE process)
{
    DWORD code = STILL_ACTIVE;
    WaitUntil([&] { return GetExitCodeProcess(process, &code) && code != STILL_ACTIVE; });
    return code;
}
}  // namespace

TEST_P(ProcessStart, FailuresGiveWindowsCodes)
{
    TempDir dir;
    WriteFile(dir / "not-executable", "data");
    WriteFile(dir / "no-program", "neither a script nor a binary");
    chmod((dir / "no-program").c_str(), 0755);
    struct Case {
        std::string line;
        const char* dir;
        DWORD error;
    } cases[] = {
        {"/nonexistent/program", nullptr, ERROR_FILE_NOT_FOUND},
        {"no-such-program-anywhere -x", nullptr, ERROR_FILE_NOT_FOUND},
        {"registry", nullptr, ERROR_FILE_NOT_FOUND},
        {"", nullptr, ERROR_FILE_NOT_FOUND},
        {"/bin/true", "/nonexistent/folder", ERROR_DIRECTORY},
        {"/bin/true", "/bin/true", ERROR_DIRECTORY},
        {"\"" + (dir / "not-executable") + "\"", nullptr, ERROR_ACCESS_DENIED},
        {dir / "no-program", nullptr, ERROR_BAD_EXE_FORMAT},
    };
    for (const Case& c : cases) {
        Started s = Run(c.line, c.dir);
        EXPECT_FALSE(s.ok) << c.line;
        EXPECT_EQ(s.error, c.error) << c.line;
    }
}

TEST(Process, ABareNameIsFoundOnPathAgainOnceTheFileFoundIsReplacedRemovedOrPathChanges)
{
    TempDir first, second;
    const auto program = [](const std::string& path, const char* code) {
        WriteFile(path, std::string("#!/bin/sh\nexit ") + code + "\n");
        chmod(path.c_str(), 0755);
    };
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    setenv("PATH", (first.path() + ":" + second.path() + ":" + savedPath).c_str(), 1);
    const auto exitOf = [](DWORD& error) {
        Started s = Start("orvnt-path-probe");
        error = s.ok ? 0 : s.error;
        if (!s.ok)
            return DWORD{999};
        const DWORD code = WaitForExit(s.pi.hProcess);
        CloseHandle(s.pi.hProcess);
        return code;
    };
    DWORD error = 0;
    program(first / "orvnt-path-probe", "1");
    program(second / "orvnt-path-probe", "2");
    EXPECT_EQ(exitOf(error), 1u);
    EXPECT_EQ(exitOf(error), 1u) << "found again where it was";
    program(first / "orvnt-path-probe.new", "3");
    std::rename((first / "orvnt-path-probe.new").c_str(), (first / "orvnt-path-probe").c_str());
    EXPECT_EQ(exitOf(error), 3u) << "the file was replaced";
    chmod((first / "orvnt-path-probe").c_str(), 0644);
    EXPECT_EQ(exitOf(error), 2u) << "no longer executable: the next folder's";
    unlink((second / "orvnt-path-probe").c_str());
    EXPECT_EQ(exitOf(error), 999u);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "only a file that cannot be run is left";
    setenv("PATH", (second.path() + ":" + savedPath).c_str(), 1);
    program(second / "orvnt-path-probe", "4");
    EXPECT_EQ(exitOf(error), 4u);
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(exitOf(error), 999u) << "PATH changed: searched again";
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_P(ProcessStart, RunsInTheWorkingDirectoryWithWindowsArgumentsAndReportsTheExitCode)
{
    TempDir dir;
    // A backslash reads as a folder separator, in the program and in the working directory.
    std::string winDir = dir.path();
    std::replace(winDir.begin(), winDir.end(), '/', '\\');
    Started s = Run("\\bin\\sh -c \"pwd > out; echo \\\"$1\\\" > arg; exit 7\" sh \"two words\"", winDir.c_str());
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.pi.dwThreadId, s.pi.dwProcessId);
    EXPECT_EQ(WaitForExit(s.pi.hProcess), 7u);
    EXPECT_EQ(ReadFile(dir / "out"), dir.path() + "\n");
    EXPECT_EQ(ReadFile(dir / "arg"), "two words\n");
    CloseHandle(s.pi.hProcess);
}

TEST_P(ProcessStart, HiddenProcessGetsNullStreamsNoDisplayNoTerminalAndNoDescriptorOfTheCaller)
{
    TempDir dir;
    ScopedEnv display("DISPLAY", ":99");
    int leaked = open("/dev/null", O_RDONLY);  // no O_CLOEXEC: must still not reach the child
    ASSERT_GE(leaked, 0);
    Started hidden = Run(std::string(ORVNT_PROCESS_PROBE) + " hidden", dir.path().c_str());
    Started shown = Run(std::string(ORVNT_PROCESS_PROBE) + " shown", dir.path().c_str(), SW_SHOW);
    close(leaked);
    ASSERT_TRUE(hidden.ok && shown.ok);
    EXPECT_EQ(WaitForExit(hidden.pi.hProcess), 0u);
    EXPECT_EQ(WaitForExit(shown.pi.hProcess), 0u);
    const std::string given = ReadFile(dir / "hidden");  // what is ignored: SignalsStartAtTheirDefaults
    EXPECT_EQ(given.substr(0, given.find("ignored=")),
              "fds=0 1 2\nstdin=/dev/null\nstdout=/dev/null\nstderr=/dev/null\ndisplay=\n"
              "terminal=no\nleader=yes\nblocked=0000000000000000\n");
    std::vector<std::string> shownLines = SplitLines(ReadFile(dir / "shown"));
    ASSERT_EQ(shownLines.size(), 9u);
    EXPECT_EQ(shownLines[4], "display=:99");
    EXPECT_EQ(shownLines[6], "leader=yes");
    CloseHandle(hidden.pi.hProcess);
    CloseHandle(shown.pi.hProcess);
}

namespace {
void CountSignal(int) {}
}  // namespace

// What the caller ignores, handles or blocks is the caller's own: the program starts with every signal
// at its default and none blocked.
TEST_P(ProcessStart, SignalsStartAtTheirDefaults)
{
    TempDir dir;
    struct sigaction ignore {}, handle {}, oldPipe {}, oldUsr1 {};
    ignore.sa_handler = SIG_IGN;
    handle.sa_handler = CountSignal;
    sigaction(SIGPIPE, &ignore, &oldPipe);
    sigaction(SIGUSR1, &handle, &oldUsr1);
    sigset_t usr2, before;
    sigemptyset(&usr2);
    sigaddset(&usr2, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &usr2, &before);
    Started s = Run(std::string(ORVNT_PROCESS_PROBE) + " signals", dir.path().c_str());
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    sigaction(SIGPIPE, &oldPipe, nullptr);
    sigaction(SIGUSR1, &oldUsr1, nullptr);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(WaitForExit(s.pi.hProcess), 0u);
    CloseHandle(s.pi.hProcess);
    const std::vector<std::string> lines = SplitLines(ReadFile(dir / "signals"));
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[7], "blocked=0000000000000000");
    // The C library may leave its own two signals (32 and 33) ignored; the standard ones are at their
    // defaults.
    ASSERT_EQ(lines[8].rfind("ignored=", 0), 0u);
    EXPECT_EQ(std::stoull(lines[8].substr(8), nullptr, 16) & 0x7fffffffULL, 0u) << lines[8];
}

// A run of starts: each process exists before the next is made, a failure among them is that start's
// alone, and what is never finished does not outlive the run.
TEST(ProcessStarts, CreatesInCallOrderFailsAloneAndEndsWhatIsNotFinished)
{
    TempDir dir;
    WriteFile(dir / "no-program", "neither a script nor a binary");
    chmod((dir / "no-program").c_str(), 0755);
    const STARTUPINFOA si = Startup(SW_HIDE);
    std::vector<std::string> lines;
    for (int n = 0; n < 12; ++n)
        lines.push_back(n == 5 ? dir / "no-program" : n == 9 ? "/nonexistent/program" : "sleep 1000");
    std::vector<pid_t> unfinished;
    {
        ProcessStarts starts;
        std::vector<std::size_t> numbers;
        for (std::string& line : lines)
            numbers.push_back(starts.Start(nullptr, line.data(), 1, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si));
        std::vector<DWORD> pids;
        for (std::size_t n = 0; n < 10; ++n) {
            PROCESS_INFORMATION pi{};
            const BOOL ok = starts.Finish(numbers[n], &pi);
            if (n == 5 || n == 9) {
                EXPECT_FALSE(ok) << n;
                EXPECT_EQ(GetLastError(), n == 5 ? DWORD{ERROR_BAD_EXE_FORMAT} : DWORD{ERROR_FILE_NOT_FOUND});
                continue;
            }
            ASSERT_TRUE(ok) << n << ": " << GetLastError();
            pids.push_back(pi.dwProcessId);
            EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT) << n;
            TerminateProcess(pi.hProcess, 0);
            CloseHandle(pi.hProcess);
        }
        PROCESS_INFORMATION pi{};
        EXPECT_FALSE(starts.Finish(numbers[0], &pi)) << "finished already";
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
        // pids are handed out in creation order; once they may wrap around meanwhile, to a low one.
        for (std::size_t i = 1; i < pids.size(); ++i)
            EXPECT_TRUE(pids[i] > pids[i - 1] || pids[i] < 1000) << "not created in call order: " << i;
        for (pid_t pid : ChildrenOf(getpid()))
            unfinished.push_back(pid);
    }
    for (pid_t pid : unfinished)
        EXPECT_NE(kill(pid, 0), 0) << "still there after the run: " << pid;
}

TEST(Process, QuitRequestEndsAProcessThatHonoursSigterm)
{
    Started s = Start("sleep 1000");
    ASSERT_TRUE(s.ok);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(s.pi.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_TRUE(PostThreadMessageA(s.pi.dwThreadId, WM_QUIT, 0, 0));
    EXPECT_EQ(WaitForExit(s.pi.hProcess), 128u + SIGTERM);
    EXPECT_FALSE(PostThreadMessageA(s.pi.dwThreadId, WM_QUIT, 0, 0)) << "an ended process is never signalled";
    CloseHandle(s.pi.hProcess);
}

TEST(Process, TerminateEndsTheGroupAndDescendantsThatLeftIt)
{
    TempDir dir;
    Started s = Start("sh -c \"trap '' TERM; sleep 1000 & echo $! > child;"
                      " setsid sh -c 'echo $$ > escaped; exec sleep 1000' & sleep 1000\"",
                      dir.path().c_str());
    ASSERT_TRUE(s.ok);
    pid_t child = WaitForPidFile(dir / "child");
    pid_t escaped = WaitForPidFile(dir / "escaped");
    ASSERT_GT(child, 0);
    ASSERT_GT(escaped, 0);
    EXPECT_NE(getpgid(escaped), static_cast<pid_t>(s.pi.dwProcessId));

    EXPECT_TRUE(PostThreadMessageA(s.pi.dwThreadId, WM_QUIT, 0, 0));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(s.pi.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE) << "the shell ignores the quit request";

    EXPECT_TRUE(TerminateProcess(s.pi.hProcess, 0));
    EXPECT_EQ(WaitForExit(s.pi.hProcess), 0u);
    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(child) && !ProcessAlive(escaped); }));
    EXPECT_TRUE(WaitUntil([&] { return !FileExists("/proc/" + std::to_string(escaped)); }))
        << "the escaped descendant came back to this process and was reaped";
    CloseHandle(s.pi.hProcess);
}

TEST(Process, QueriesOnEmptyOrClosedHandlesFailWithInvalidHandle)
{
    DWORD code = 0;
    EXPECT_FALSE(GetExitCodeProcess(nullptr, &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    Started s = Start("true");
    ASSERT_TRUE(s.ok);
    WaitForExit(s.pi.hProcess);
    EXPECT_TRUE(CloseHandle(s.pi.hProcess));
    EXPECT_FALSE(GetExitCodeProcess(s.pi.hProcess, &code));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(s.pi.hProcess));
}

TEST(Process, OrphansThatCameBackAreTerminated)
{
    TempDir dir;
    Started s = Start("sh -c \"setsid sh -c 'echo $$ > orphan; exec sleep 1000' & exit 0\"", dir.path().c_str());
    ASSERT_TRUE(s.ok);
    pid_t orphan = WaitForPidFile(dir / "orphan");
    EXPECT_EQ(WaitForExit(s.pi.hProcess), 0u);
    ASSERT_TRUE(WaitUntil([&] { return ParentOf(orphan) == getpid(); }));
    TerminateOrphans();
    EXPECT_FALSE(ProcessAlive(orphan));
    CloseHandle(s.pi.hProcess);
}
