#pragma once
// A created viewer dialog for the window's tests, with what it tells the user recorded instead of shown.
#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "winapi/tests/support/loopback.h"
#include "ui/log_pane.h"
#include "shell/resource.h"
#include "ui/viewer_dlg.h"

using Range = std::pair<std::uint64_t, std::uint64_t>;

struct TestDialog {
    std::unique_ptr<CViewerDlg> dlg = std::make_unique<CViewerDlg>();
    std::vector<QString> messages;
    std::vector<MessageKind> kinds;  // each message's
    QString saveTo;
    std::string startUpText;  // what the start-up put into the pane, which is then cleared

    TestDialog()
    {
        dlg->SetMessageShower([this](const QString& text, MessageKind kind) {
            messages.push_back(text);
            kinds.push_back(kind);
        });
        dlg->SetSaveFileChooser([this] { return saveTo; });
        dlg->Create();
        dlg->Core().FlushLog();
        startUpText = PaneText();
        dlg->Core().OnClear();
    }
    CViewerDlg* operator->() { return dlg.get(); }
    std::string PaneText() { return dlg->LogControl()->SystemText(); }
    // Puts text into the pane as a tick would, and nothing else.
    void ShowInPane(const char* message)
    {
        dlg->Core().AppendLog("%s", message);
        dlg->Core().FlushLog();
    }
    // The selection in the pane as positions of the system's text.
    Range Selection() { return dlg->LogControl()->Selection(); }
};

// Runs the window's ticks (and Qt's queued events) until the condition holds.
template <typename Condition>
bool TickUntil(TestDialog& t, Condition done, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    return WaitFor([&] {
        QCoreApplication::processEvents();
        t->OnTimer(kRefreshTimerId);
        return done();
    }, bound);
}

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// How often part stands in text, overlapping ones counted.
inline size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}
