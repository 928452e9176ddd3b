// A log stream from a loopback server through the whole viewer: the worker, the framing, AppendLog, and
// on each 50 ms tick the pane's flush and repaint. Reports lines per second beside a plain loop that
// receives the same stream and only counts its line feeds (the limit), the UI thread's longest tick, and
// the pane's memory (RSS growth) against the log's bytes.
// The pane keeps its text on disk, so its own memory is the line index and the block being filled: a
// long session (20,000,000 lines) shows that.
//   viewer_stream_bench [LINES [normal|telnet]]   (default: 1,000,000 lines, both framings)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "connection/receive_framing.h"
#include "ui/ip_address_edit.h"
#include "ui/log_pane.h"
#include "shell/resource.h"
#include "ui/viewer_dlg.h"

namespace {
std::string Stream(long lines)
{
    std::string all;
    all.reserve(static_cast<std::size_t>(lines) * 92);
    for (long i = 0; i < lines; ++i) {
        char line[128];
        const int n = std::snprintf(line, sizeof line, "12/16/2026 13:07:%02ld Orvandis[%ld]: request %09ld served in %03ld ms for 10.0.0.%03ld\n",
                                    i % 60, 4000 + i % 7, i, i % 250, i % 200);
        all.append(line, static_cast<std::size_t>(n));
    }
    return all;
}

// Serves the stream to the first client in 64 KB sends, then closes.
std::thread Serve(const std::string& stream, Listener& listener)
{
    return std::thread([&stream, &listener] {
        const int fd = ::accept(listener.fd, nullptr, nullptr);
        for (std::size_t at = 0; at < stream.size();) {
            const ssize_t n = ::send(fd, stream.data() + at, std::min<std::size_t>(65536, stream.size() - at), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
}

// The limit: a blocking recv loop into 65536 bytes that counts line feeds and nothing else.
double PlainSeconds(const std::string& stream, long lines)
{
    Listener listener;
    std::thread server = Serve(stream, listener);
    const int fd = ConnectLoopback(listener.port);
    std::vector<char> buffer(65536);
    long count = 0;
    const auto start = Now();
    for (ssize_t n; (n = ::recv(fd, buffer.data(), buffer.size(), 0)) > 0;)
        count += std::count(buffer.data(), buffer.data() + n, '\n');
    const double seconds = SecondsSince(start);
    server.join();
    ::close(fd);
    if (count != lines)
        std::abort();
    return seconds;
}

struct Result {
    double seconds, longestTick;
    std::size_t paneLines;
    double rssGrowth, anonymousGrowth, paneBytes;
};

// The application, timing every event it delivers: the longest is the longest time the window could not
// answer the user (a tick with its flush, or a repaint).
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        const auto start = Now();
        const bool handled = QApplication::notify(receiver, event);
        longest = std::max(longest, SecondsSince(start));
        return handled;
    }
    double longest = 0;
};

Result ThroughTheWindow(TimedApplication& app, const std::string& stream, int demoMode)
{
    Listener listener;
    CViewerDlg dlg;
    dlg.SetMessageShower([](const QString&, MessageKind) {});
    dlg.Create();
    dlg.show();
    QCoreApplication::processEvents();
    dlg.Core().OnClear();
    dlg.Core().SetDemoMode(demoMode);
    dlg.ServerControl()->setText("127.0.0.1");
    static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_PORT))->setText(QString::number(listener.port));
    const double rssBefore = ResidentBytes();
    const double anonymousBefore = AnonymousBytes();
    std::thread server = Serve(stream, listener);
    const auto start = Now();
    dlg.Core().OnConnect();
    app.longest = 0;
    // The window's own 50 ms timer does the ticks, as in use.
    while (dlg.Core().Worker().Running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    dlg.OnTimer(kRefreshTimerId);
    const double seconds = SecondsSince(start);
    const double longest = app.longest;
    server.join();
    const double paneBytes = static_cast<double>(dlg.LogControl()->Store().Size());
    return {seconds, longest, dlg.LogControl()->Store().LineCount(), ResidentBytes() - rssBefore,
            AnonymousBytes() - anonymousBefore, paneBytes};
}
}  // namespace

int main(int argc, char** argv)
{
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    const char* only = argc > 2 ? argv[2] : "";
    const std::string stream = Stream(lines);
    std::printf("%ld lines, %.0f MB\n", lines, static_cast<double>(stream.size()) / 1e6);
    std::fflush(stdout);
    for (int mode : {kTelnet, kNormal}) {
        const char* name = mode == kTelnet ? "telnet" : "normal";
        if (*only != '\0' && std::strcmp(only, name) != 0)
            continue;
        // Each framing in a process of its own, so that one's freed memory does not lower the other's growth.
        const pid_t child = fork();
        if (child == 0) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            TimedApplication app(argc, argv);
            const double plain = PlainSeconds(stream, lines);
            const Result r = ThroughTheWindow(app, stream, mode);
            std::printf("%s: %.0f lines/s through the window, plain recv loop %.0f lines/s, ratio %.2f; "
                        "pane %zu lines (%s); longest tick %.1f ms (target <= 50); "
                        "RSS growth %.0f MB for %.0f MB in the pane, ratio %.2f (target <= 1.3); "
                        "the process's own memory grew %.0f MB (target <= 200 MB at 20,000,000 lines)\n",
                        mode == kTelnet ? "Telnet (one entry per line)" : "Normal (one entry per receive)",
                        static_cast<double>(lines) / r.seconds, static_cast<double>(lines) / plain, plain / r.seconds,
                        r.paneLines, r.paneLines > static_cast<std::size_t>(lines) ? "every line" : "LINES MISSING",
                        r.longestTick * 1e3, r.rssGrowth / 1e6, r.paneBytes / 1e6, r.rssGrowth / r.paneBytes,
                        r.anonymousGrowth / 1e6);
            std::fflush(stdout);
            std::_Exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
    }
    return 0;
}
