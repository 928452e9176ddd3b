#pragma once
// What the window-independent commands need of a pane that shows the log, whichever toolkit draws it.
#include <cstdint>

#include "pane/pane_store.h"

class PaneView {
public:
    virtual ~PaneView() = default;
    virtual const PaneStore& Store() const = 0;
    // Selects [start, end) and scrolls it into view.
    virtual void SelectSystemRange(std::uint64_t start, std::uint64_t end) = 0;
    virtual void RemoveSelection() = 0;
    virtual void ClearText() = 0;
};
