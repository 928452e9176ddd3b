// The Server Log pane as it grows: a tick of 500 lines (flush and repaint) on a pane of 10,000,000 lines
// against the same tick on an empty pane, in one run; then Find over the full pane against a memmem of
// the same bytes, and Save against a plain write of the same bytes to the same folder.
//   log_pane_bench [PANE_LINES]
#include <fcntl.h>
#include <string.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "ui/log_pane.h"
#include "shell/resource.h"
#include "ui/viewer_dlg.h"

namespace {
constexpr int kTickLines = 500;
constexpr int kTicks = 15;

void AppendTick(CViewerDlg& dlg, long first, int count = kTickLines)
{
    for (int i = 0; i < count; ++i)
        dlg.Core().AppendLog("%08ld 12/16/2026 13:07:31 engine: session %d accepted from 10.0.0.%d, queue depth %d", first + i,
                      i * 7, i % 250, i % 64);
}

// The median time of one tick: the flush of 500 lines and the pane's repaint.
double TickSeconds(CViewerDlg& dlg, bool emptyFirst)
{
    std::vector<double> times;
    for (int t = 0; t < kTicks; ++t) {
        if (emptyFirst)
            dlg.Core().OnClear();
        AppendTick(dlg, t * kTickLines);
        const auto start = Now();
        dlg.Core().FlushLog();
        dlg.LogControl()->viewport()->repaint();
        times.push_back(SecondsSince(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::unique_ptr<CViewerDlg> NewDialog()
{
    auto dlg = std::make_unique<CViewerDlg>();
    dlg->SetMessageShower([](const QString&, MessageKind) {});
    dlg->Create();
    dlg->show();
    QCoreApplication::processEvents();
    dlg->Core().FlushLog();
    dlg->Core().OnClear();
    return dlg;
}

double WritePlain(const std::filesystem::path& path, const std::string& bytes)
{
    const auto start = Now();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0)
            std::abort();
        at += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return SecondsSince(start);
}
}  // namespace

int main(int argc, char** argv)
{
    const long paneLines = argc > 1 ? std::atol(argv[1]) : 10000000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    auto empty = NewDialog();
    const double emptyTick = TickSeconds(*empty, true);

    auto full = NewDialog();
    const double rssBefore = ResidentBytes();
    const auto fillStart = Now();
    for (long line = 0; line < paneLines; line += 20000) {
        AppendTick(*full, line, static_cast<int>(std::min<long>(20000, paneLines - line)));
        full->Core().FlushLog();
    }
    const double paneBytes = static_cast<double>(full->LogControl()->Store().Size());
    std::printf("filled the pane with %zu lines (%.0f MB) in %.1f s; RSS growth %.0f MB, ratio %.2f (target <= 1.3)\n",
                full->LogControl()->Store().LineCount() - 1, paneBytes / 1e6, SecondsSince(fillStart),
                (ResidentBytes() - rssBefore) / 1e6, (ResidentBytes() - rssBefore) / paneBytes);
    const double fullTick = TickSeconds(*full, false);
    std::printf("tick of %d lines: empty pane %.3f ms, pane of %ld lines %.3f ms, ratio %.2f (target <= 1.2)\n",
                kTickLines, emptyTick * 1e3, paneLines, fullTick * 1e3, fullTick / emptyTick);

    // The search text is in the last line only, so Find reads the whole pane.
    full->Core().AppendLog("the needle at the end");
    full->Core().FlushLog();
    static_cast<QLineEdit*>(full->GetDlgItem(IDC_SEARCH_TEXT))->setText("needle");
    const std::string bytes = full->LogControl()->Store().Text();
    auto start = Now();
    const void* at = memmem(bytes.data(), bytes.size(), "needle", 6);
    const double plainFind = SecondsSince(start);
    start = Now();
    full->Core().OnFind();
    const double find = SecondsSince(start);
    std::printf("Find over the full pane: %.3f s, memmem of the same bytes %.3f s, ratio %.2f (target <= 2); match at %lld %s\n",
                find, plainFind, find / plainFind, static_cast<long long>(full->Core().FoundPosition()),
                at != nullptr && static_cast<const char*>(at) - bytes.data() == full->Core().FoundPosition() ? "(same)" : "(DIFFERENT)");

    // Alternating rounds, the best of each: the first write into a folder also pays for the file system's
    // own memory.
    const auto folder = std::filesystem::temp_directory_path();
    const auto path = folder / "orvnt-pane-bench.txt";
    const auto plainPath = folder / "orvnt-pane-bench-plain.txt";
    full->SetSaveFileChooser([&] { return QString::fromStdString(path.string()); });
    double plainWrite = 1e9, save = 1e9;
    for (int round = 0; round < 3; ++round) {
        plainWrite = std::min(plainWrite, WritePlain(plainPath, bytes));
        std::filesystem::remove(plainPath);
        start = Now();
        full->Core().OnSaveLog();
        save = std::min(save, SecondsSince(start));
        std::filesystem::remove(path);
    }
    std::printf("Save of the full pane: %.3f s, plain write of the same bytes %.3f s, ratio %.2f (target <= 2); %.0f MB\n",
                save, plainWrite, save / plainWrite, static_cast<double>(bytes.size()) / 1e6);
    full.reset();

    // One line of 50 MB among short ones: each key (with its repaint) at the line's start, across it and
    // at its end.
    auto longLine = NewDialog();
    std::string line(50u << 20, 'x');
    for (std::size_t at = 0; at < line.size(); at += 97)
        line[at] = ' ';
    longLine->Core().AppendReceived({}, "before\n" + line + "\nafter\n", {});
    longLine->Core().FlushLog();
    LogPane* pane = longLine->LogControl();
    pane->setFocus();
    pane->SelectSystemRange(pane->Store().LineStart(1), pane->Store().LineStart(1));
    double worstKey = 0;
    const int keys[] = {Qt::Key_Right, Qt::Key_Right, Qt::Key_End, Qt::Key_Left, Qt::Key_Up, Qt::Key_Down,
                        Qt::Key_Home, Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown};
    for (int key : keys) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        start = Now();
        QApplication::sendEvent(pane, &press);
        pane->viewport()->repaint();
        worstKey = std::max(worstKey, SecondsSince(start));
    }
    std::printf("a key with a 50 MB line in the pane, its repaint included: at most %.1f ms over %zu keys (target <= 50)\n",
                worstKey * 1e3, std::size(keys));
    return 0;
}
