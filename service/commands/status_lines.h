#pragma once
// Reading back the slot lines a running service publishes. The file lies in the service's instance
// folder, which its account (and so every program it supervises) can write: the status command prints
// only lines of the form the service writes, with every character a terminal would act on escaped.
#include <cstddef>
#include <string>

// The longest slot line the service writes: its command line comes from a 500-byte INI value (or the
// engine's path), so a longer line is planted, and is not printed.
constexpr size_t kLongestSlotLine = 4096;

// Whether a line (without its line end) has the form FormatSlotLine writes, within kLongestSlotLine.
bool IsSlotLine(const std::string& line);
// The text with control characters (C0, DEL, C1) and bytes outside valid UTF-8 written as \xHH, the
// characters that reorder or hide text (direction marks, zero-width characters, separators, soft
// hyphen, byte order mark) as \uHHHH, and the backslash itself doubled.
std::string EscapedForTerminal(const std::string& text);
