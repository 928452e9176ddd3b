#pragma once
// Names in the INI file that nothing reads, told at the service's start and at -i: a key misspelt
// (CommandLnie), a section that is neither [Settings] nor a [ProcessN] below ProcCount ([Proces1],
// [Process7] with ProcCount=3), each with the nearest name that is read when one is close. A slot
// below ProcCount without a CommandLine is told too.
#include <cstdint>
#include <string>
#include <vector>

class IniSnapshot;

// One entry per name, in the file's order, as they are logged; then, with commandLines, one per slot
// without a CommandLine (the service's start tells those as it comes to each slot).
std::vector<std::string> UnreadNames(const IniSnapshot& ini, std::int32_t procCount, bool commandLines);

// Logs them.
void TellUnreadNames(const IniSnapshot& ini, std::int32_t procCount, bool commandLines);
