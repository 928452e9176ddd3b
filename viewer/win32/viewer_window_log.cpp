// The Server Log pane as the shared commands use it: showing the pending text, the pane, "Next", the
// search box, the save dialog and messages.
#include <windows.h>
#include <commdlg.h>

#include "shell/resource.h"
#include "win32/log_pane_window.h"
#include "win32/viewer_window.h"

namespace {
std::string ChooseSaveFile()
{
    // No owner window: the viewer stays usable while the file dialog is open. A new name is allowed;
    // an existing file is replaced only after the user agreed.
    char path[MAX_PATH] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "*.txt\0*.txt\0All Files *.*\0*.*\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = "Save txt log file";
    ofn.lpstrDefExt = "txt";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameA(&ofn))
        return {};
    return path;
}

std::string ChooseOpenFile()
{
    char path[MAX_PATH] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "Logs\0*.log;*.out;*.txt;*.log.*;*.out.*\0All Files *.*\0*.*\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrTitle = "Open log file";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameA(&ofn))
        return {};
    return path;
}
}  // namespace

void ViewerWindow::ShowLogText(std::string_view text)
{
    if (m_editLog != nullptr)
        m_editLog->AppendSystemText(text);
}

PaneView& ViewerWindow::LogView() { return *m_editLog; }

void ViewerWindow::ShowNextButton(bool shown) { ShowWindow(Control(IDC_NEXT), shown ? SW_SHOW : SW_HIDE); }

void ViewerWindow::ShowPreviousButton(bool shown) { ShowWindow(Control(IDC_PREVIOUS), shown ? SW_SHOW : SW_HIDE); }

bool ViewerWindow::IsChecked(int id) { return IsDlgButtonChecked(m_window, id) == BST_CHECKED; }

std::string ViewerWindow::SearchBoxText() { return ItemText(IDC_SEARCH_TEXT); }

std::string ViewerWindow::ChooseOpenFileName() { return m_chooseOpenFile ? m_chooseOpenFile() : ChooseOpenFile(); }

std::string ViewerWindow::ChooseSaveFileName() { return m_chooseSaveFile ? m_chooseSaveFile() : ChooseSaveFile(); }

void ViewerWindow::ShowMessage(const std::string& text, MessageKind kind) { m_showMessage(text, kind); }
