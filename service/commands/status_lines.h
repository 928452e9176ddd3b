#pragma once
// Reading back the slot lines a running service publishes. The file lies in the service's instance
// folder, which its account (and so every program it supervises) can write: the status command prints
// only lines of the form the service writes, with every character a terminal would act on escaped.
#include <cstddef>
#include <string>
#include <vector>

#include "settings/ini_values.h"

// The longest slot line the service writes: its command line is an INI value, read whole up to
// kIniValueLimit (or the engine's path), so a longer line is planted, and is not printed.
constexpr size_t kLongestSlotLine = kIniValueLimit + 256;

// The most of the published status that is read: room for 100,000 slots' lines, far past any real INI
// file, while a planted file of any size is read only this far.
constexpr size_t kLongestStatusPublication = 64u << 20;

// The next whole line of a publication from at, without its line end, and at moved past it. False at
// the end, and for a last line without its line end (torn or planted): at then stays before it.
bool NextPublishedLine(const std::string& published, size_t& at, std::string& line);

// Whether a line (without its line end) has the form FormatSlotLine writes, within kLongestSlotLine.
bool IsSlotLine(const std::string& line);

// A slot line's fields: slot, state, pid, date, time, restarts, delay, and the command line (which may
// hold blanks). For a line IsSlotLine accepts.
std::vector<std::string> SlotLineFields(const std::string& line);

// Whether a line has the form of the service's "ends" publication: "slot MM/DD/YYYY hh:mm:ss how",
// how in printable ASCII, at most 200 characters.
bool IsEndLine(const std::string& line);

// The text as a JSON string, quotes included: valid UTF-8 kept, control characters escaped, any byte
// outside valid UTF-8 as U+FFFD.
std::string JsonString(const std::string& text);
// The text with control characters (C0, DEL, C1) and bytes outside valid UTF-8 written as \xHH, the
// characters that reorder or hide text (direction marks, zero-width characters, separators, soft
// hyphen, byte order mark) as \uHHHH, and the backslash itself doubled.
std::string EscapedForTerminal(const std::string& text);
