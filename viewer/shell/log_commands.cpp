// The Server Log's commands as both windows carry them out: Clear, Find, Next and Save.
#include <cstring>
#include <functional>
#include <optional>

#include "shell/save_log.h"
#include "shell/viewer_core.h"

void ViewerCore::OnClear() { LogView().ClearText(); }

void ViewerCore::ClearLogPane() { LogView().ClearText(); }

namespace {
// A match found is selected, and "Next" offers the one after it.
template <typename Search>
void SelectMatch(PaneView& pane, Search search, const std::function<void(bool)>& showNext)
{
    showNext(false);
    pane.RemoveSelection();
    if (const std::optional<LogMatch> match = search(pane.Store())) {
        pane.SelectSystemRange(match->start, match->end);
        showNext(true);
    }
}
}  // namespace

void ViewerCore::OnFind()
{
    UpdateData(true);
    SelectMatch(LogView(), [this](const PaneStore& log) { return m_search.First(log, m_fields.Search()); },
                [this](bool shown) { ShowNextButton(shown); });
}

void ViewerCore::OnNext()
{
    if (!m_search.HasMatch()) {
        ShowNextButton(false);
        return;
    }
    m_fields.SetSearch(SearchBoxText());  // what the box holds now, not at Find
    SelectMatch(LogView(), [this](const PaneStore& log) { return m_search.Next(log, m_fields.Search()); },
                [this](bool shown) { ShowNextButton(shown); });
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
