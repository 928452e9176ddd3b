// The Server Log pane as it grows: a tick of 500 lines appended to a pane of 1,000,000 lines against
// the same tick appended to an empty pane, in one run; then Find and Save over the full pane.
#include <QApplication>
#include <QLineEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "ui/log_pane.h"
#include "ui/resource.h"
#include "ui/viewer_dlg.h"

namespace {
constexpr int kTickLines = 500;
constexpr int kPaneLines = 1000000;
constexpr int kTicks = 15;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void AppendTick(CViewerDlg& dlg, int first)
{
    for (int i = 0; i < kTickLines; ++i)
        dlg.AppendLog("%08d 12/16/2026 13:07:31 engine: session %d accepted from 10.0.0.%d, queue depth %d", first + i,
                      i * 7, i % 250, i % 64);
}

// The median time of one FlushLog of a 500-line tick.
double TickSeconds(CViewerDlg& dlg, bool emptyFirst)
{
    std::vector<double> times;
    for (int t = 0; t < kTicks; ++t) {
        if (emptyFirst)
            dlg.OnClear();
        AppendTick(dlg, t * kTickLines);
        auto start = std::chrono::steady_clock::now();
        dlg.FlushLog();
        times.push_back(Seconds(std::chrono::steady_clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::unique_ptr<CViewerDlg> NewDialog()
{
    auto dlg = std::make_unique<CViewerDlg>();
    dlg->m_showMessage = [](const QString&) {};
    dlg->Create();
    dlg->FlushLog();
    dlg->OnClear();
    return dlg;
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    auto empty = NewDialog();
    const double emptyTick = TickSeconds(*empty, true);

    auto full = NewDialog();
    auto fillStart = std::chrono::steady_clock::now();
    for (int line = 0; line < kPaneLines; line += kTickLines * 20) {
        for (int k = 0; k < 20; ++k)
            AppendTick(*full, line + k * kTickLines);
        full->FlushLog();
    }
    std::printf("filled the pane with %d lines in %.1f s\n", static_cast<int>(full->m_editLog->Store().LineCount()) - 1,
                Seconds(std::chrono::steady_clock::now() - fillStart));
    const double fullTick = TickSeconds(*full, false);
    std::printf("tick of %d lines: empty pane %.2f ms, pane of 1,000,000 lines %.2f ms, ratio %.2f (target <= 2)\n",
                kTickLines, emptyTick * 1e3, fullTick * 1e3, fullTick / emptyTick);

    // The search text is in the last line only, so Find reads the whole pane.
    full->AppendLog("the needle at the end");
    full->FlushLog();
    static_cast<QLineEdit*>(full->GetDlgItem(IDC_SEARCH_TEXT))->setText("needle");
    auto findStart = std::chrono::steady_clock::now();
    full->OnFind();
    const double find = Seconds(std::chrono::steady_clock::now() - findStart);
    std::printf("Find over the full pane: %.3f s (match at %d; target < 1 s)\n", find, full->m_nFoundPos);

    const auto path = std::filesystem::temp_directory_path() / "orvnt-pane-bench.txt";
    full->m_chooseSaveFile = [&] { return QString::fromStdString(path.string()); };
    auto saveStart = std::chrono::steady_clock::now();
    full->OnSaveLog();
    const double save = Seconds(std::chrono::steady_clock::now() - saveStart);
    std::printf("Save of the full pane: %.3f s, %.0f MB (target < 1 s)\n", save,
                static_cast<double>(std::filesystem::file_size(path)) / 1e6);
    std::filesystem::remove(path);
    return 0;
}
