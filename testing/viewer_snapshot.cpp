// Runs the viewer's window connected to a server until the pane shows some of the server's lines, then
// leaves a picture of the window and the pane saved through File > "Save Log to file as...". It lets
// the demo show the viewer at work where no one can click (under Xvfb). Not part of either program.
#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <string>

#include "ui/log_pane.h"
#include "shell/server_argument.h"
#include "ui/viewer_dlg.h"

namespace {
size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1))
        ++n;
    return n;
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ServerArgument server;
    std::string error;
    if (argc != 5 || !ParseServerArgument(argv[1], server, error)) {
        std::fprintf(stderr, "%s%susage: viewer_snapshot HOST[:PORT] MARK PICTURE.png SAVED.log\n", error.c_str(),
                     error.empty() ? "" : "\n");
        return 2;
    }
    const std::string mark = argv[2];  // waits until the pane holds this text ten times
    const QString picture = argv[3], saved = argv[4];

    CViewerDlg dlg;
    bool savedOk = false;
    dlg.SetSaveFileChooser([&] { return saved; });
    dlg.SetMessageShower([&](const QString& text, MessageKind) {
        savedOk = savedOk || text == "Saved. ok";
        std::fprintf(stderr, "viewer: %s\n", text.toLocal8Bit().constData());
    });
    dlg.Create();
    dlg.Core().ConnectWhenShown(server.address, server.port);
    dlg.show();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        seen = Count(dlg.LogControl()->SystemText(), mark) >= 10;
        if (!seen && std::chrono::steady_clock::now() < deadline)
            return;
        poll.stop();
        dlg.grab().save(picture, "PNG");
        dlg.Core().OnSaveLog();
        app.quit();
    });
    poll.start(100);
    app.exec();
    dlg.close();
    if (!seen)
        std::fprintf(stderr, "viewer_snapshot: the server's lines did not arrive within 30 s\n");
    return seen && savedOk ? 0 : 1;
}
