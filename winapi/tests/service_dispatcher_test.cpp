// The service's control dispatcher in a child process of its own, started as the service manager
// starts a service: its instance folder named in the environment, termination signals blocked.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "winapi/services/service_dispatcher.h"

namespace {
int g_gate = -1;  // ServiceMain's start-up waits for a byte here: the test decides when it ends
std::atomic<bool> g_stopped{false};
SERVICE_STATUS_HANDLE g_handle = nullptr;

void Report(DWORD state, DWORD accepted)
{
    SERVICE_STATUS status{SERVICE_WIN32_OWN_PROCESS, state, accepted, 0, 0, 0, 0};
    SetServiceStatus(g_handle, &status);
}

void Handler(DWORD control)
{
    if (control == SERVICE_CONTROL_STOP)
        g_stopped = true;
}

void HeldServiceMain(DWORD, char**)
{
    char byte = 0;
    (void)!read(g_gate, &byte, 1);
    g_handle = RegisterServiceCtrlHandlerA("Held", &Handler);
    Report(SERVICE_RUNNING, SERVICE_ACCEPT_STOP);
    while (!g_stopped)
        poll(nullptr, 0, 5);
    Report(SERVICE_STOPPED, 0);
}

// Waits for the child's exit, at most boundMs; its exit status, or -1 (then it is killed).
int ExitOf(pid_t child, int boundMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return -1;
        }
        poll(nullptr, 0, 5);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
}  // namespace

TEST(ServiceDispatcher, ATerminationRequestBeforeTheServiceAcceptsAStopIsCarriedOutOnceItDoes)
{
    char templ[] = "/tmp/orvnt-dispatcher-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const std::string dir = templ;
    close(open((dir + "/lock").c_str(), O_RDWR | O_CREAT, 0600));
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(gate[1]);
        g_gate = gate[0];
        setenv(kServiceMarkerVariable, dir.c_str(), 1);
        unsetenv(kServiceReadyVariable);
        BlockTerminationSignals();
        const SERVICE_TABLE_ENTRYA table[] = {{"Held", &HeldServiceMain}, {nullptr, nullptr}};
        _exit(StartServiceCtrlDispatcherA(table) && g_stopped ? 0 : 1);
    }
    close(gate[0]);
    // The dispatcher serves (its first status is written) while ServiceMain is held in its start-up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(dir + "/status") && std::chrono::steady_clock::now() < deadline)
        poll(nullptr, 0, 5);
    ASSERT_TRUE(std::filesystem::exists(dir + "/status"));
    // Blocked, the signal is pending from the moment kill returns: it surely comes before the start-up ends.
    ASSERT_EQ(kill(child, SIGTERM), 0);
    ASSERT_EQ(write(gate[1], "g", 1), 1);
    EXPECT_EQ(ExitOf(child, 20000), 0) << "the kept request stopped the service once it accepted a stop "
                                          "(128 + 15: the signal ended the process instead)";
    close(gate[1]);
    std::filesystem::remove_all(dir);
}
