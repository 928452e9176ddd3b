#pragma once
// The system's log of events, as the service host reports its entries there: on Windows the Event Log
// (the Application log, one event source per service); on Linux the system log (syslog), whose daemon
// or the journal listens on /dev/log.
#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdint>

#include "winapi/base/win_types.h"

using WORD = std::uint16_t;

constexpr WORD EVENTLOG_SUCCESS = 0x0000;
constexpr WORD EVENTLOG_ERROR_TYPE = 0x0001;
constexpr WORD EVENTLOG_WARNING_TYPE = 0x0002;
constexpr WORD EVENTLOG_INFORMATION_TYPE = 0x0004;

// A handle for reporting events under source's name (server must be null: this machine only). On
// Linux the name is the tag of every message, sent with the daemon facility. Never fails for want of a
// listener: a system log that is not there yet is looked for again at each report.
HANDLE RegisterEventSourceA(const char* server, const char* source);
// Reports one event: its type (error, warning, information), its id and its strings (on Linux they
// are the message, joined by blanks; category, user and data are not sent). It never waits for the
// system log: an event the log does not take at once is dropped, and the next one that goes through
// says how many were. FALSE with the last error only for a handle that is no event source.
BOOL ReportEventA(HANDLE log, WORD type, WORD category, DWORD eventId, void* userSid, WORD numStrings, DWORD dataSize,
                  const char** strings, void* rawData);
BOOL DeregisterEventSource(HANDLE log);

// Where the Linux build sends its messages: /dev/log, or the datagram socket named by
// ORVNT_SYSLOG_SOCKET in the environment of whoever starts the program (a syslog daemon listening
// elsewhere, a test).
const char* SystemLogSocketPath();
#endif
