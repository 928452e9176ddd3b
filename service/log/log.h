#pragma once
// The service host's log: one time-stamped entry per call, appended whole.
#include <string>

#include "winapi/kernel/local_time.h"
#include "winapi/base/win_types.h"

// "MM/DD/YYYY hh:mm:ss", as entries are stamped.
std::string FormatLogTime(const SYSTEMTIME& time);
// The entry as stored: "MM/DD/YYYY hh:mm:ss - " and the message, every line end stored as CR LF (an LF
// alone gets its CR; a CR LF stays as it is).
std::string FormatLogEntry(const SYSTEMTIME& time, const std::string& message);

// Appends one entry to the log file. Entries from several threads or processes never interleave; an
// entry that cannot be written (the file cannot be opened) is dropped.
void WriteLogLine(const std::string& logPath, const std::string& message);

// The system's text for a Windows error code, as the failure entries embed it: without its line end.
std::string SystemMessageText(DWORD code);

// Where Log writes: the host's log, set once at start (before any thread) from the program's own path.
void SetLogPath(const std::string& logPath);
const std::string& LogPath();

// Where Log also reports: the system's log, under the event source's name (the service's), set once at
// start like the path; empty (the default) reports nowhere.
void SetSystemLogSource(const std::string& source);

// Whether Log also writes each message to standard error: a command run from a terminal shows its
// own entries where the person who typed it looks. Set once at start.
void SetLogEcho(bool echo);

// Appends one entry to the host's log, then reports it to the system's log (and, with the echo, to
// standard error). The file comes first and never waits for the system's log.
void Log(const std::string& message);

// "<call> failed, error code = <code>, <system text>\n"
void LogCallFailure(const char* call, DWORD code);
