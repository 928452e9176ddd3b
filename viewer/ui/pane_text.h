#pragma once
// The pane's text as the system sees it: 8-bit (UTF-8) bytes with CR LF line ends. Positions in it
// count CR and LF as characters; the pane counts a line break as one and characters in UTF-16.
#include <cstddef>
#include <string>

// The first position at or after start where the search text matches byte for byte (case-sensitive,
// a candidate running past the end does not match), or npos.
std::size_t FindInText(const std::string& text, const std::string& search, std::size_t start);
// The pane's position of a position in the system's text.
int PanePosition(const std::string& text, std::size_t position);
