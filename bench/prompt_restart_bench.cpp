// How soon the real service has a supervised process running again after it ends, with
// RestartDelay=1, against a bare posix_spawn of the same program. The program notes when it runs (the
// wall clock in ns) in a file; the bench kills it and waits for the next note.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {
constexpr int kSamples = 30;

long long NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The note's "start-ns pid", once it differs from the last one seen.
bool WaitForNote(const std::string& file, const std::string last, std::string& note)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(file);
        std::getline(in, note);
        if (!note.empty() && note != last && note.find(' ') != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

long long StartOf(const std::string& note) { return std::stoll(note.substr(0, note.find(' '))); }
pid_t PidOf(const std::string& note) { return std::stoi(note.substr(note.find(' ') + 1)); }

double MedianMs(std::vector<long long> ns)
{
    std::sort(ns.begin(), ns.end());
    return ns.empty() ? -1 : ns[ns.size() / 2] / 1e6;
}

int Fail(const char* what)
{
    std::printf("prompt_restart_bench: %s\n", what);
    return 1;
}

void Run(const std::string& exe, const std::string& args)
{
    if (std::system((exe + " " + args).c_str()) != 0)
        std::printf("'%s %s' failed\n", exe.c_str(), args.c_str());
}

// The bench's folder, and the service once installed there: stopped, removed and deleted however the
// bench ends.
struct BenchFolder {
    std::string dir, exe;
    bool installed = false;
    ~BenchFolder()
    {
        if (installed) {
            Run(exe, "-k RestartBench");
            Run(exe, "-u");
        }
        std::filesystem::remove_all(dir);
    }
};
}  // namespace

int main()
{
    char folder[] = "/tmp/orvnt-restart-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return 1;
    setenv("ORVNT_ROOT", folder, 1);
    BenchFolder bench{folder, std::string(folder) + "/ORVNTService"};
    const std::string dir = bench.dir, note = dir + "/note", exe = bench.exe;
    // Writes the note in one step (a rename), then waits to be killed.
    // No quotes inside: the service splits its command line by the Windows rules.
    const std::string script = "echo $(date +%s%N) $$ > " + note + ".new && mv " + note + ".new " + note + " && exec sleep 1000";

    std::vector<long long> bare;
    std::string last;
    for (int i = 0; i < kSamples; ++i) {
        char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script.c_str()), nullptr};
        pid_t pid = 0;
        const long long begin = NowNs();
        if (posix_spawnp(&pid, "sh", nullptr, nullptr, argv, environ) != 0)
            return Fail("the bare spawn failed");
        const bool noted = WaitForNote(note, last, last);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (!noted)
            return Fail("the bare spawn's program wrote no note");
        bare.push_back(StartOf(last) - begin);
    }

    std::filesystem::copy_file(ORVNT_SERVICE_BINARY, exe);
    std::ofstream(dir + "/ORVNTService.ini") << "[Settings]\nServiceName=RestartBench\nProcCount=1\nCheckProcess=0\n"
                                             << "[Process0]\nCommandLine=sh -c \"" << script
                                             << "\"\nPauseStart=0\nPauseEnd=0\nRestart=Yes\nRestartDelay=1\n";
    Run(exe, "-i");
    bench.installed = true;
    Run(exe, "-r RestartBench");
    std::vector<long long> restart;
    if (!WaitForNote(note, last, last))
        return Fail("the service's program wrote no note");
    for (int i = 0; i < kSamples; ++i) {
        // A bounce first: each sample is a first quick end, restarted after RestartDelay itself rather
        // than a backed-off delay.
        Run(exe, "-b 0");
        if (!WaitForNote(note, last, last))
            return Fail("the bounced program wrote no note");
        const long long end = NowNs();
        kill(PidOf(last), SIGKILL);
        if (!WaitForNote(note, last, last))
            return Fail("no prompt restart");
        restart.push_back(StartOf(last) - end);
    }
    const double b = MedianMs(bare), r = MedianMs(restart);
    std::printf("process running again after its end, RestartDelay=1: median %.2f ms; bare posix_spawn of the same "
                "program: median %.2f ms; difference %.2f ms (target within 10 ms), %d samples each\n",
                r, b, r - b, kSamples);
    return 0;
}
