// The Server Log pane's commands: showing the pending text, clearing, searching, saving.
#include <windows.h>
#include <commdlg.h>

#include <cstring>

#include "shell/resource.h"
#include "shell/save_log.h"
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
}  // namespace

void ViewerWindow::ShowLogText(const std::string& text)
{
    if (m_editLog != nullptr)
        m_editLog->AppendSystemText(text);
}

void ViewerWindow::OnClear() { m_editLog->ClearText(); }

void ViewerWindow::OnFind()
{
    ShowWindow(Control(IDC_NEXT), SW_HIDE);
    UpdateData(true);
    m_editLog->RemoveSelection();
    if (const std::optional<LogMatch> match = m_search.First(m_editLog->Store(), m_strSearch)) {
        m_editLog->SelectSystemRange(match->start, match->end);
        ShowWindow(Control(IDC_NEXT), SW_SHOW);
    }
}

void ViewerWindow::OnNext()
{
    ShowWindow(Control(IDC_NEXT), SW_HIDE);
    if (!m_search.HasMatch())
        return;
    m_strSearch = ItemText(IDC_SEARCH_TEXT);  // what the box holds now, not at Find
    m_editLog->RemoveSelection();
    if (const std::optional<LogMatch> match = m_search.Next(m_editLog->Store(), m_strSearch)) {
        m_editLog->SelectSystemRange(match->start, match->end);
        ShowWindow(Control(IDC_NEXT), SW_SHOW);
    }
}

void ViewerWindow::OnSaveLog()
{
    if (UpdateData(true))
        UpdateData(false);
    const std::string path = m_chooseSaveFile ? m_chooseSaveFile() : ChooseSaveFile();
    if (path.empty())
        return;
    if (const int error = SaveLogFile(path, m_editLog->Store()); error != 0) {
        m_showMessage("The log could not be saved to " + path + ": " + std::strerror(error), MessageKind::kError);
        return;
    }
    m_showMessage("Saved. ok", MessageKind::kInformation);
}
