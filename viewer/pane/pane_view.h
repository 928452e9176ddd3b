#pragma once
// What the window-independent commands need of a pane that shows the log, whichever toolkit draws it.
#include <cstdint>
#include <string>

#include "pane/pane_store.h"

class PaneView {
public:
    virtual ~PaneView() = default;
    virtual const PaneStore& Store() const = 0;
    // Selects [start, end) and scrolls it into view.
    virtual void SelectSystemRange(std::uint64_t start, std::uint64_t end) = 0;
    virtual void RemoveSelection() = 0;
    virtual void ClearText() = 0;
    // Shows only the lines the filter keeps (see PaneText::SetFilter), the view at the same line of the log.
    virtual void SetFilter(const std::string& filter) = 0;
};
