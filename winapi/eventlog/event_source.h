#pragma once
// Making an event source known to the system's log, so that its viewer can show the events' texts: on
// Windows a key under the Application log naming the program, whose message table holds the texts;
// on Linux nothing is needed (the system log keeps the text itself).
#include <string>

#include "winapi/base/win_types.h"

#if defined(_WIN32)
// Registers source with messageFile (a program with a message table) as its texts. 0 or the code.
DWORD InstallEventSource(const std::string& source, const std::string& messageFile);
// Removes the source's key; a source that is not there is no failure. 0 or the code.
DWORD RemoveEventSource(const std::string& source);
#else
inline DWORD InstallEventSource(const std::string&, const std::string&) { return 0; }
inline DWORD RemoveEventSource(const std::string&) { return 0; }
#endif
