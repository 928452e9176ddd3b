#pragma once
#include <string>
#include <vector>

std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// The lines of a text, each without its line end; the ends are CR LF, or LF alone.
std::vector<std::string> SplitLines(const std::string& text);
