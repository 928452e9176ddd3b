#pragma once
// Reading back the slot lines a running service publishes. The file lies in the service's instance
// folder, which its account (and so every program it supervises) can write: the status command prints
// only lines of the form the service writes, with every character a terminal would act on escaped.
#include <string>

// Whether a line (without its line end) has the form FormatSlotLine writes.
bool IsSlotLine(const std::string& line);
// The text with control characters (C0, DEL, C1) and bytes outside valid UTF-8 written as \xHH.
std::string EscapedForTerminal(const std::string& text);
