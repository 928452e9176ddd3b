// A log stream from a loopback server through the whole viewer: the worker, the framing, AppendLog and
// the pane's flush on each 50 ms tick. Reports lines per second and the UI thread's longest tick while
// the server sends as fast as it can.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "ui/ip_address_edit.h"
#include "ui/log_pane.h"
#include "ui/resource.h"
#include "ui/viewer_dlg.h"

namespace {
constexpr int kLines = 300000;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Result {
    double seconds, longestTick;
    int blocks;
};

Result Run(int demoMode)
{
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);

    CViewerDlg dlg;
    dlg.m_showMessage = [](const QString&) {};
    dlg.Create();
    dlg.m_nDemoMode = demoMode;
    dlg.m_ipServer->setText("127.0.0.1");
    static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_PORT))->setText(QString::number(ntohs(a.sin_port)));

    std::thread server([&] {
        int fd = ::accept(listener, nullptr, nullptr);
        std::string batch;
        for (int i = 0; i < kLines; ++i) {
            char line[128];
            int n = std::snprintf(line, sizeof line, "12/16/2026 13:07:%02d engine[%d]: request %d served in %d ms\n",
                                  i % 60, 4000 + i % 7, i, i % 250);
            batch.append(line, static_cast<size_t>(n));
            if (batch.size() > 60000 || i + 1 == kLines) {
                if (::send(fd, batch.data(), batch.size(), MSG_NOSIGNAL) < 0)
                    break;
                batch.clear();
            }
        }
        ::close(fd);
    });
    const auto start = std::chrono::steady_clock::now();
    dlg.OnConnect();
    double longest = 0;
    bool ended = false;
    while (!ended) {
        const auto tickStart = std::chrono::steady_clock::now();
        dlg.OnTimer(kRefreshTimerId);
        longest = std::max(longest, Seconds(std::chrono::steady_clock::now() - tickStart));
        ended = !dlg.m_hNetworkThread.Running();
        std::this_thread::sleep_until(tickStart + std::chrono::milliseconds(50));
    }
    dlg.OnTimer(kRefreshTimerId);
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    server.join();
    ::close(listener);
    return {seconds, longest, static_cast<int>(dlg.m_editLog->Store().LineCount())};
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int mode : {2, 0}) {
        const Result r = Run(mode);
        std::printf("%s: %d lines in %.2f s, %.0f lines/s through the window (pane: %d lines); longest tick %.1f ms\n",
                    mode == 2 ? "Telnet (one entry per line)" : "Normal (one entry per receive)", kLines, r.seconds,
                    kLines / r.seconds, r.blocks - 1, r.longestTick * 1e3);
    }
    return 0;
}
