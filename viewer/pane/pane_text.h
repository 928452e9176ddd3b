#pragma once
// The Server Log as both windows show it, without a toolkit: the store, the anchor and the caret (so the
// selection), the caret's moves by character and line, the rule for following the end, and each line as
// drawn (its text, the part selected, the caret). A window adds only fonts, scroll bars, events,
// painting and the clipboard. Positions are the store's byte positions (CR and LF count); a caret never
// stands inside a CR LF or inside a character's bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pane/display_line.h"
#include "pane/filtered_lines.h"
#include "pane/pane_store.h"
#include "pane/utf16_index.h"

struct DrawnLine {
    DisplayLine text;
    std::uint64_t firstOffset = 0;  // where text starts in its line, in bytes (0 unless a part was asked for)
    // The selected units [selectedFrom, selectedTo); lineEndSelected when the selection goes on past the
    // line's end into the next line (drawn as a little room after the text).
    std::size_t selectedFrom = 0;
    std::size_t selectedTo = 0;
    bool lineEndSelected = false;
    static constexpr std::size_t kNoCaret = ~std::size_t{0};
    std::size_t caretUnit = kNoCaret;  // the unit the caret stands before, when it is on this line
};

class PaneText {
public:
    explicit PaneText(std::size_t blockSize = PaneStore::kBlockSize) : m_all(blockSize), m_shown(m_all) {}
    PaneText(const PaneText&) = delete;  // what is shown refers to the store
    PaneText& operator=(const PaneText&) = delete;

    // What is shown: the whole log, or with a filter the lines it keeps; every position, line and
    // selection below is of what is shown.
    const LogBytes& Store() const { return Shown(); }
    std::uint64_t Size() const { return Shown().Size(); }
    const PaneStore& WholeLog() const { return m_all; }
    // See PaneStore: the whole log's full blocks kept on disk, and what the log must say of it.
    DWORD KeepOnDisk(const std::string& folder) { return m_all.KeepOnDisk(folder); }
    std::vector<StoreNotice> TakeNotices() { return m_all.TakeNotices(); }
    // The whole log's last line has bytes but no line end yet.
    bool EndsInsideLine() const { return m_all.LineStart(m_all.LineCount() - 1) != m_all.Size(); }

    // Shows only the lines that contain filter (letters in either case unless matchCase), or, for
    // "-text", those that do not contain text; empty shows every line. The lines kept are an index over the store (no copy), kept up
    // to date as lines arrive (a line shows once its line end has come); the selection goes. False when
    // memory ran out.
    bool SetFilter(const std::string& filter, bool matchCase = true);
    const std::string& Filter() const { return m_filter; }
    bool Filtered() const { return !m_filter.empty(); }
    // The whole log's line that a shown line is, and the first shown line at or after a line of the whole
    // log (each the same line without a filter).
    std::size_t SourceLine(std::size_t shownLine) const;
    std::size_t ShownLineFrom(std::size_t sourceLine) const;

    // New text is followed while the view shows the end and no selection by the mouse is under way.
    static bool Follows(bool viewAtEnd, bool dragging) { return viewAtEnd && !dragging; }
    // Adds text at the end; when follow, the selection goes and the caret moves to the end. False (and
    // nothing kept) when memory ran out.
    bool Append(std::string_view text, bool follow);
    // The same for whole blocks of text kept elsewhere (see PaneStore::AppendBorrowed).
    bool AppendBorrowed(const char* bytes, std::size_t size, std::shared_ptr<const void> owner, bool follow);
    void Clear();

    std::uint64_t Anchor() const { return m_anchor; }
    std::uint64_t Caret() const { return m_caret; }
    std::pair<std::uint64_t, std::uint64_t> Selection() const;
    bool HasSelection() const { return m_anchor != m_caret; }
    std::string SelectedBytes() const;
    // Selects [start, end), both clamped to the text; the caret is at end.
    void Select(std::uint64_t start, std::uint64_t end);
    void RemoveSelection() { m_anchor = m_caret; }
    void SelectAll() { Select(0, Shown().Size()); }
    // The caret moves (clamped); with extend the anchor stays, so the selection grows or shrinks.
    void MoveCaret(std::uint64_t position, bool extend);

    // The moves of the caret keys that need no measuring: a character left or right (a CR LF and a
    // character's bytes are one step), the line's start or end, the text's start or end.
    enum class Step { kLeft, kRight, kLineStart, kLineEnd, kTextStart, kTextEnd };
    std::uint64_t Stepped(std::uint64_t position, Step step) const;
    // Where a caret key takes the caret from where it is: a character, a line or a page (pageLines) up or
    // down, the line's start or end (with control: the text's). Up and down keep the caret's x, given
    // with a window's measure of the position in a line nearest to an x.
    enum class CaretKey { kLeft, kRight, kUp, kDown, kPageUp, kPageDown, kHome, kEnd };
    using PositionAtX = std::function<std::uint64_t(std::size_t line, int x)>;
    std::uint64_t KeyTarget(CaretKey key, bool control, std::size_t pageLines, int caretX,
                            const PositionAtX& positionInLineAtX) const;
    // The position of a unit of a line (its end for a unit past the line's last).
    std::uint64_t PositionOfUnit(std::size_t line, std::size_t unit) const;
    // The unit of its line where a position stands.
    std::size_t UnitOf(std::uint64_t position) const;

    // The text counted in UTF-16 units, as accessibility interfaces and Windows' text messages count it,
    // by the conventions of the window's platform (Windows' unless set).
    void SetUtf16Convention(Utf16Convention convention) { m_units.SetConvention(convention); }
    Utf16Convention Utf16Conventions() const { return m_units.Convention(); }
    // [start, end) in UTF-16 units by those conventions.
    std::u16string Utf16Text(std::uint64_t start, std::uint64_t end) const;
    std::uint64_t Utf16Size() const;
    std::uint64_t Utf16UnitOf(std::uint64_t position) const;
    std::uint64_t PositionOfUtf16Unit(std::uint64_t unit) const;
    // The line holding a UTF-16 unit, and the unit where a line starts.
    std::size_t LineOfUtf16Unit(std::uint64_t unit) const;
    std::uint64_t Utf16LineStart(std::size_t line) const;

    DisplayLine Line(std::size_t line) const;
    DrawnLine Drawn(std::size_t line) const { return DrawnPart(line, 0, ~std::uint64_t{0}); }
    // The part of a line from byte offset `from` (moved back to its character's start) of at most about
    // `bytes` bytes (on to a character's end), with its selection and caret as Drawn gives them, in units
    // of the part.
    DrawnLine DrawnPart(std::size_t line, std::uint64_t from, std::uint64_t bytes) const;

    // A line longer than this is laid out in cells, one per byte, each character drawn at the cell of its
    // first byte and an average character wide: any part of it is then found, decoded and drawn without
    // the rest (a line can be 50 MB long), and positions and x's map into each other by arithmetic.
    static constexpr std::uint64_t kLongLine = 64 * 1024;
    bool LaidOutInCells(std::size_t line) const { return Shown().LineEnd(line) - Shown().LineStart(line) > kLongLine; }
    std::uint64_t CellOf(std::uint64_t position) const { return position - Shown().LineStart(Shown().LineOf(position)); }
    // The start of the character that holds a cell of a line (its end past the last).
    std::uint64_t PositionOfCell(std::size_t line, std::uint64_t cell) const;
    // The start of the character that holds a position's byte (the position itself at a line's end).
    std::uint64_t CharacterStart(std::uint64_t position) const;

private:
    const LogBytes& Shown() const { return Filtered() ? static_cast<const LogBytes&>(m_shown) : m_all; }
    bool Added(bool follow);  // what follows each append to the whole log
    bool FilterNewLines();

    PaneStore m_all;
    FilteredLines m_shown;                  // the lines the filter keeps
    std::uint64_t m_filteredUpTo = 0;        // where the next line to filter starts
    std::string m_filter;
    bool m_filterMatchCase = true;
    std::uint64_t m_anchor = 0;
    std::uint64_t m_caret = 0;
    mutable Utf16Index m_units;  // counted only when asked for
    const Utf16Index& Units() const;
};
