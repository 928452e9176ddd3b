// The Server Log's commands as both windows carry them out: Clear, Find, Next and Save.
#include <cstring>
#include <optional>

#include "shell/save_log.h"
#include "shell/viewer_core.h"

void ViewerCore::OnClear() { LogView().ClearText(); }

void ViewerCore::ClearLogPane() { LogView().ClearText(); }

void ViewerCore::OnFind()
{
    ShowNextButton(false);
    UpdateData(true);
    PaneView& pane = LogView();
    pane.RemoveSelection();
    if (const std::optional<LogMatch> match = m_search.First(pane.Store(), m_fields.Search())) {
        pane.SelectSystemRange(match->start, match->end);
        ShowNextButton(true);
    }
}

void ViewerCore::OnNext()
{
    ShowNextButton(false);
    if (!m_search.HasMatch())
        return;
    m_fields.SetSearch(SearchBoxText());  // what the box holds now, not at Find
    PaneView& pane = LogView();
    pane.RemoveSelection();
    if (const std::optional<LogMatch> match = m_search.Next(pane.Store(), m_fields.Search())) {
        pane.SelectSystemRange(match->start, match->end);
        ShowNextButton(true);
    }
}

void ViewerCore::OnSaveLog()
{
    if (UpdateData(true))
        UpdateData(false);
    const std::string path = ChooseSaveFileName();
    if (path.empty())
        return;
    if (const int error = SaveLogFile(path, LogView().Store()); error != 0) {
        ShowMessage("The log could not be saved to " + path + ": " + std::strerror(error), MessageKind::kError);
        return;
    }
    ShowMessage("Saved. ok", MessageKind::kInformation);
}
