#pragma once
// What kind of event a log entry is in the system's log: its severity and its event id, by the
// entry's text. Ids are grouped by kind (1xx install and removal, 2xx start, 3xx stop, 4xx bounce,
// 5xx a supervised process, 6xx the logging mode, 9xx the rest); the Windows build's message table
// (system_log_messages.mc) holds a text for each.
#include <string>
#include <vector>

#include "winapi/eventlog/event_log.h"

struct SystemLogEvent {
    WORD type;  // EVENTLOG_ERROR_TYPE, EVENTLOG_WARNING_TYPE or EVENTLOG_INFORMATION_TYPE
    DWORD id;
};

SystemLogEvent EventForEntry(const std::string& message);

// Every id EventForEntry can give.
std::vector<DWORD> SystemLogEventIds();
