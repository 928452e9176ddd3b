// Log files in the viewer: opening a 1 GB log against reading it with cat (the same file, same run, the
// page cache warm for both) and the pane's memory against the file's size; a followed file's line,
// from its write to the pane; the follower's wake-ups while nothing is written; and counting the
// matches of a search over the opened log.
//   log_file_bench [MEGABYTES]
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include <string.h>

#include "pane/match_counter.h"
#include "pane/pane_text.h"
#include "ui/log_pane.h"
#include "ui/viewer_dlg.h"

namespace {
// Each thread's voluntary context switches, by thread id.
std::map<long, long> VoluntarySwitches()
{
    std::map<long, long> switches;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                switches[std::stol(task.path().filename().string())] = std::stol(line.substr(24));
    }
    return switches;
}
// A thread's CPU time (user and system), from its stat line's 14th and 15th fields.
double ThreadCpuSeconds(long tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            user = std::stol(field);
        if (i == 15) {
            system = std::stol(field);
            break;
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 1024;
    const auto folder = std::filesystem::temp_directory_path() / ("orvnt-logfile-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "big.log").string();
    {
        std::ofstream out(path, std::ios::binary);
        std::string block;
        for (int i = 0; block.size() < (1u << 20); ++i)
            block += "12/16/2026 13:07:31 engine: session " + std::to_string(i) + " accepted from 10.0.0.7, queue depth 3\n";
        for (long i = 0; i < megabytes; ++i)
            out << block;
    }
    const double bytes = static_cast<double>(std::filesystem::file_size(path));
    std::system(("cat '" + path + "' > /dev/null").c_str());  // the page cache warm for both
    auto start = Now();
    std::system(("cat '" + path + "' > /dev/null").c_str());
    const double cat = SecondsSince(start);

    auto dlg = std::make_unique<CViewerDlg>();
    dlg->SetMessageShower([](const QString&, MessageKind) {});
    dlg->Create();
    const double before = ResidentBytes();
    start = Now();
    dlg->Core().OpenLog(path, false);
    const double open = SecondsSince(start);
    const double memory = ResidentBytes() - before;
    std::printf("open %.0f MB: %.2f s, cat %.2f s: %.2fx cat's speed (target at least 0.5x); pane memory %.2fx the "
                "file (target at most 1.3x)\n",
                bytes / 1e6, open, cat, cat / open, memory / bytes);

    MatchCounter counter;
    counter.Start("session 4242", true);
    start = Now();
    while (!counter.Step(dlg->LogControl()->Store(), 16u << 20)) {
    }
    std::printf("counting %llu matches over it: %.2f s, in steps of 16 MiB\n",
                static_cast<unsigned long long>(counter.Count()), SecondsSince(start));

    // A filter that keeps nearly every line: what it costs is its index, not a second copy of the log.
    // The process's own memory: the file's pages that the filter read are the system's cache.
    const double unfiltered = AnonymousBytes();
    start = Now();
    dlg->LogControl()->SetFilter("-session 4242 ", true);
    const double hiding = SecondsSince(start);
    const double filtered = AnonymousBytes();
    const std::size_t kept = dlg->LogControl()->Store().LineCount() - 1;
    dlg->LogControl()->SetFilter("", true);
    std::printf("hiding one line in %zu of the opened log: %.2f s, memory added %.2fx the file; cleared, %.2fx of it "
                "given back (target: all)\n",
                kept, hiding, (filtered - unfiltered) / bytes,
                (filtered - AnonymousBytes()) / std::max(1.0, filtered - unfiltered));
    dlg.reset();

    // A filter over 10,000,000 lines against a memmem pass over the same bytes.
    {
        PaneText text;
        std::string chunk;
        for (long i = 0; i < 10000000; ++i) {
            chunk += "12/16/2026 13:07:31 engine: session " + std::to_string(i) +
                     (i % 1000 == 7 ? " failed: ERROR disk full\n" : " accepted from 10.0.0.7\n");
            if (chunk.size() > (4u << 20)) {
                text.Append(chunk, false);
                chunk.clear();
            }
        }
        text.Append(chunk, false);
        const std::string all = text.WholeLog().Text();
        start = Now();
        std::size_t found = 0;
        for (const char* at = all.data(); (at = static_cast<const char*>(memmem(at, all.data() + all.size() - at, "ERROR", 5)));
             ++at)
            ++found;
        const double scan = SecondsSince(start);
        start = Now();
        text.SetFilter("ERROR");
        const double filter = SecondsSince(start);
        std::printf("a filter over %zu lines (%zu kept, %zu matches): %.3f s, a memmem pass %.3f s: %.2fx (target at most "
                    "2x)\n",
                    text.WholeLog().LineCount() - 1, text.Store().LineCount() - 1, found, filter, scan, filter / scan);
    }

    // Following a small file: a line written, then the time until the pane has it.
    const std::string followed = (folder / "app.out").string();
    std::ofstream(followed, std::ios::binary) << "start\n";
    dlg = std::make_unique<CViewerDlg>();
    dlg->SetMessageShower([](const QString&, MessageKind) {});
    dlg->Create();
    dlg->Core().OpenLog(followed, true);
    double worst = 0;
    for (int i = 0; i < 20; ++i) {
        const std::string line = "followed line " + std::to_string(i) + "\n";
        const std::uint64_t size = dlg->LogControl()->Store().Size();
        start = Now();
        std::ofstream(followed, std::ios::binary | std::ios::app) << line;
        // The window's tick is 50 ms: the bench ticks as fast as it can, to see the follower's own delay.
        while (dlg->LogControl()->Store().Size() < size + line.size())
            dlg->Core().FlushLog();
        worst = std::max(worst, SecondsSince(start));
    }
    // The last write's own events (its bytes, then its close) are handled before the idle time starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The follower is the thread that came with the follow; the others are the window's and Qt's.
    const std::map<long, long> idleStart = VoluntarySwitches();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::map<long, long> idleEnd = VoluntarySwitches();
    long follower = 0, others = 0;
    const long newest = idleEnd.rbegin()->first;  // thread ids grow: the last thread made
    for (const auto& [tid, count] : idleEnd)
        (tid == newest ? follower : others) += count - (idleStart.count(tid) ? idleStart.at(tid) : 0);
    std::printf("a followed line in the pane: at most %.1f ms after its write, before the window's 50 ms tick (target "
                "shown within 100 ms); with nothing written for 2 s the follower woke %ld times (target 0), the "
                "process's other threads %ld\n",
                worst * 1000, follower, others);

    // A neighbour in the same folder written 2,000 times a second for 10 s: the follower sleeps through it.
    const std::string neighbour = (folder / "busy.out").string();
    const double cpuBefore = ThreadCpuSeconds(newest);
    const long wokeBefore = VoluntarySwitches()[newest];
    {
        std::ofstream busy(neighbour, std::ios::binary);
        const auto begin = Now();
        for (long i = 0; SecondsSince(begin) < 10; ++i) {
            busy << "neighbour line " << i << "\n" << std::flush;
            std::this_thread::sleep_until(begin + std::chrono::microseconds(500 * (i + 1)));
        }
    }
    std::printf("beside a file written 2,000 times a second for 10 s: the follower used %.3f s of CPU (target at most "
                "0.02 s) and woke %ld times\n",
                ThreadCpuSeconds(newest) - cpuBefore, VoluntarySwitches()[newest] - wokeBefore);
    dlg.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
