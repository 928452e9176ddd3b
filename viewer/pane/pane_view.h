#pragma once
// What the window-independent commands need of a pane that shows the log, whichever toolkit draws it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pane/log_bytes.h"
#include "pane/pane_store.h"

class PaneView {
public:
    virtual ~PaneView() = default;
    virtual const LogBytes& Store() const = 0;
    // Selects [start, end) and scrolls it into view.
    virtual void SelectSystemRange(std::uint64_t start, std::uint64_t end) = 0;
    virtual void RemoveSelection() = 0;
    virtual void ClearText() = 0;
    // Adds whole blocks of text kept elsewhere at the end, as new text is added (see
    // PaneStore::AppendBorrowed); false when they were not taken.
    virtual bool AppendBorrowedText(const char* bytes, std::size_t size, std::shared_ptr<const void> owner) = 0;
    // Shows only the lines the filter keeps (see PaneText::SetFilter), the view at the same line of the log.
    virtual void SetFilter(const std::string& filter, bool matchCase) = 0;
    // The whole log (whatever a filter shows) kept on disk in folder (see PaneStore::KeepOnDisk), what
    // it must say since last asked, and whether its last line is still without its end.
    virtual DWORD KeepOnDisk(const std::string& folder) = 0;
    virtual std::vector<StoreNotice> TakeStoreNotices() = 0;
    virtual bool EndsInsideLine() const = 0;
};
