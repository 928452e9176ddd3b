// The Server Log's commands as both windows carry them out: Clear, Find, Next, Previous and Save.
#include <cstring>
#include <optional>

#include "shell/resource.h"
#include "shell/save_log.h"
#include "shell/viewer_core.h"

void ViewerCore::OnClear() { m_window.LogView().ClearText(); }

void ViewerCore::ClearLogPane() { m_window.LogView().ClearText(); }

namespace {
// "1,204": a count as the window shows it.
std::string GroupedNumber(std::uint64_t n)
{
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

}  // namespace

// A match found is selected, and "Previous" and "Next" offer the ones around it. Past the last (or
// before the first) there is none to select, and only the way back is offered.
void ViewerCore::ShowMatch(const std::optional<LogMatch>& match, bool back)
{
    PaneView& pane = m_window.LogView();
    pane.RemoveSelection();
    if (match)
        pane.SelectSystemRange(match->start, match->end);
    m_window.ShowNextButton(match.has_value() || (m_search.HasMatch() && back));
    m_window.ShowPreviousButton(match.has_value() || (m_search.HasMatch() && !back));
}

void ViewerCore::OnFind()
{
    UpdateData(true);
    const std::optional<LogMatch> match = m_search.First(m_window.LogView().Store(), m_fields.Search(), m_window.IsChecked(IDC_MATCH_CASE));
    ShowMatch(match, false);
    if (!match)
        m_window.ShowPreviousButton(false);
    StartCount();
}

void ViewerCore::OnNext() { Step(false); }

bool ViewerCore::RunKeyCommand(KeyCommand command)
{
    switch (command) {
    case KeyCommand::kControls:
        return false;
    case KeyCommand::kNothing:
        return true;
    case KeyCommand::kFind:
        OnFind();
        return true;
    case KeyCommand::kGoToSearch:
        m_window.FocusField(IDC_SEARCH_TEXT);
        return true;
    case KeyCommand::kNext:
    case KeyCommand::kPrevious:
        if (!m_search.HasMatch())
            OnFind();
        else
            Step(command == KeyCommand::kPrevious);
        return true;
    }
    return false;
}

void ViewerCore::OnPrevious() { Step(true); }

void ViewerCore::Step(bool back)
{
    if (!m_search.HasMatch()) {
        m_window.ShowNextButton(false);
        m_window.ShowPreviousButton(false);
        return;
    }
    m_fields.SetSearch(m_window.SearchBoxText());  // what the box holds now, not at Find
    const bool matchCase = m_window.IsChecked(IDC_MATCH_CASE);
    const bool sameSearch = m_search.Text() == m_fields.Search() && m_search.MatchCase() == matchCase;
    const LogBytes& log = m_window.LogView().Store();
    const std::optional<LogMatch> match =
        back ? m_search.Previous(log, m_fields.Search(), matchCase) : m_search.Next(log, m_fields.Search(), matchCase);
    ShowMatch(match, back && sameSearch);
    if (!sameSearch)
        StartCount();
    ShowMatchCount();
}

void ViewerCore::OnFilterChanged() { m_filterChanged = std::chrono::steady_clock::now(); }

void ViewerCore::OnMatchCaseChanged()
{
    if (!m_window.FieldText(IDC_FILTER_TEXT).empty())
        ApplyFilterNow();
}

void ViewerCore::ApplyFilterNow()
{
    m_filterChanged.reset();
    FlushLog();
    m_window.LogView().SetFilter(m_window.FieldText(IDC_FILTER_TEXT), m_window.IsChecked(IDC_MATCH_CASE));
    // Matches were positions of what was shown before: Find starts again on what is shown now.
    m_search = LogSearch{};
    m_counter.Stop();
    m_window.ShowNextButton(false);
    m_window.ShowPreviousButton(false);
    ShowMatchCount();
}

void ViewerCore::StartCount()
{
    if (m_search.HasMatch())
        m_counter.Start(m_search.Text(), m_search.MatchCase());
    else
        m_counter.Stop();
    ShowMatchCount();
}

void ViewerCore::ShowMatchCount()
{
    std::string text;
    if (m_search.HasMatch() && m_counter.Counting()) {
        // A step of the count per tick, so that a large log is counted without holding the window up.
        constexpr std::uint64_t kCountedPerTick = 16u << 20;
        const LogBytes& log = m_window.LogView().Store();
        const bool done = m_counter.Done(log) || m_counter.Step(log, kCountedPerTick);
        text = GroupedNumber(m_search.Number()) + " of " + (done ? GroupedNumber(m_counter.Count()) : std::string("..."));
    }
    // Set only when it changes: a tick with nothing new repaints nothing.
    if (text != m_countShown) {
        m_countShown = text;
        m_window.SetFieldText(IDC_MATCH_COUNT, text);
    }
}

void ViewerCore::OnSaveLog()
{
    if (UpdateData(true))
        UpdateData(false);
    const std::string path = m_window.ChooseSaveFileName();
    if (path.empty())
        return;
    // Writing it would cut the file the pane reads its text from.
    if (const auto mapped = m_mappedLog.lock(); mapped && mapped->IsFileAt(path)) {
        m_window.ShowMessage("The log is shown from " + path + " and cannot be saved over it. Choose another file name.",
                    MessageKind::kError);
        return;
    }
    if (const int error = SaveLogFile(path, m_window.LogView().Store()); error != 0) {
        m_window.ShowMessage("The log could not be saved to " + path + ": " + std::strerror(error), MessageKind::kError);
        return;
    }
    m_window.ShowMessage("Saved. ok", MessageKind::kInformation);
}
