#include "log/system_log_event.h"

namespace {
enum class Match { kStart, kWithin };

struct Rule {
    Match match;
    const char* text;
    SystemLogEvent event;
};

constexpr WORD kError = EVENTLOG_ERROR_TYPE;
constexpr WORD kWarning = EVENTLOG_WARNING_TYPE;
constexpr WORD kInfo = EVENTLOG_INFORMATION_TYPE;

// The first rule that matches decides; the entries' texts are the log's own.
constexpr Rule kRules[] = {
    {Match::kStart, "Service ", {kInfo, 101}},  // "Service X installed", "... removed": told apart below
    {Match::kStart, "Failed to create service ", {kError, 102}},
    {Match::kStart, "Failed to delete service ", {kError, 104}},
    {Match::kWithin, " is now readable by ", {kInfo, 105}},
    {Match::kWithin, "cannot be made readable for the account", {kWarning, 106}},
    {Match::kStart, "The account of service ", {kWarning, 106}},
    {Match::kWithin, "(AccountUsername) does not exist", {kError, 107}},
    {Match::kWithin, " cannot run under the account ", {kError, 207}},
    {Match::kStart, "Ran service ", {kInfo, 201}},
    {Match::kStart, "Failed to run service ", {kError, 202}},
    {Match::kStart, "The service starts no process", {kError, 203}},
    {Match::kStart, "ProcCount ", {kError, 204}},
    {Match::kStart, "Not enough memory for ", {kError, 205}},
    {Match::kWithin, "which this build does not read", {kWarning, 206}},
    {Match::kStart, "Killed service ", {kInfo, 301}},
    {Match::kStart, "Failed to kill service ", {kWarning, 302}},
    {Match::kWithin, " did not stop in time", {kError, 303}},
    {Match::kStart, "The host of service ", {kWarning, 304}},
    {Match::kStart, "Bounced process ", {kInfo, 401}},
    {Match::kStart, "Failed to bounce process ", {kError, 402}},
    {Match::kStart, "Invalid argument to BounceProcess", {kError, 403}},
    {Match::kStart, "Failed to start program ", {kError, 501}},
    {Match::kStart, "Restarted process ", {kWarning, 502}},
    {Match::kStart, "Restart of process ", {kWarning, 503}},
    {Match::kWithin, " is still running; it is not started a second time", {kWarning, 504}},
    {Match::kStart, "Output of process ", {kError, 505}},  // "... lost" here, "... written ... again" below
    {Match::kWithin, " is the service's own log: refused", {kError, 510}},
    {Match::kWithin, " refused: ", {kError, 506}},
    {Match::kWithin, " cannot be rotated", {kWarning, 507}},
    {Match::kWithin, "not a whole number", {kWarning, 509}},
    {Match::kStart, "Updating ORVNTService.ini for Network Logging", {kInfo, 601}},
    {Match::kStart, "Updating ORVNTService.ini for NON Network Logging", {kInfo, 602}},
    {Match::kStart, "Set Network Logging", {kInfo, 603}},
    {Match::kStart, "An error occured trying to ", {kError, 604}},
    {Match::kStart, "The INI file ", {kWarning, 605}},
    {Match::kWithin, " failed, error code = ", {kError, 901}},
    {Match::kWithin, " is not a command; nothing is done", {kWarning, 902}},
    {Match::kStart, "Unrecognized opcode ", {kWarning, 903}},
};
constexpr SystemLogEvent kOther{kInfo, 900};

bool Matches(const Rule& rule, const std::string& message)
{
    return rule.match == Match::kStart ? message.rfind(rule.text, 0) == 0
                                       : message.find(rule.text) != std::string::npos;
}


bool EndsWith(const std::string& s, const char* end)
{
    const std::string e(end);
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}
}  // namespace

SystemLogEvent EventForEntry(const std::string& message)
{
    std::string text = message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    for (const Rule& rule : kRules) {
        if (!Matches(rule, text))
            continue;
        SystemLogEvent event = rule.event;
        if (event.id == 101 && EndsWith(text, " removed"))
            event.id = 103;
        else if (event.id == 101 && !EndsWith(text, " installed"))
            continue;
        if (event.id == 505 && EndsWith(text, " again"))
            event = {kInfo, 508};
        return event;
    }
    return kOther;
}

std::vector<DWORD> SystemLogEventIds()
{
    std::vector<DWORD> ids{103, 508, kOther.id};
    for (const Rule& rule : kRules)
        ids.push_back(rule.event.id);
    return ids;
}
