#pragma once
#include <string>

// printf into a std::string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Words as typed, on one line of the log and between quotes: a control character shows as '?'.
std::string QuotedAsTyped(const std::string& words);
