#pragma once
// The pane's text as the system sees it: 8-bit (UTF-8) bytes with CR LF line ends. Positions in it
// count CR and LF as characters; the pane counts a line break as one and characters in UTF-16. A byte
// that is not part of valid UTF-8 (any byte, from any server) becomes one unit of its own in the pane,
// U+DC00 plus the byte, so that the pane's text comes back byte for byte.
#include <cstddef>
#include <string>

// The first position at or after start where the search text matches byte for byte (case-sensitive,
// a candidate running past the end does not match), or npos.
std::size_t FindInText(const std::string& text, const std::string& search, std::size_t start);
// The pane's position of a position in the system's text.
int PanePosition(const std::string& text, std::size_t position);

// The pane's UTF-16 units for the system's text: CR LF as one LF, UTF-8 decoded, other bytes escaped.
std::u16string PaneUnits(const std::string& text);
// The system's text for the pane's units: a paragraph separator (U+2029, the document's line break) or
// LF as CR LF, escaped bytes as themselves, a lone surrogate of another kind as U+FFFD.
std::string SystemTextOfUnits(const char16_t* units, std::size_t count);
