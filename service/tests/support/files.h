#pragma once
#include <string>
#include <vector>

std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// The lines of a text, each without its line end; the ends are CR LF, or LF alone.
std::vector<std::string> SplitLines(const std::string& text);
// The messages of log text: each entry without its "MM/DD/YYYY hh:mm:ss - " stamp and its line end;
// empty lines are skipped.
std::vector<std::string> LogMessages(const std::string& logText);
