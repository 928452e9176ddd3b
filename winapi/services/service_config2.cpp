// The description, delayed automatic start and failure actions of a service, kept in its record.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "winapi/errors/errors.h"
#include "winapi/services/service_database.h"
#include "winapi/services/service_handle.h"

namespace {
BOOL Fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

std::string ActionsText(const SERVICE_FAILURE_ACTIONSA& f)
{
    std::string text;
    for (DWORD i = 0; i < f.cActions; ++i)
        text += (i ? "," : "") + std::to_string(f.lpsaActions[i].Type) + "/" + std::to_string(f.lpsaActions[i].Delay);
    return text;
}

// False for a damaged record's actions.
bool ActionsOf(const std::string& text, std::vector<SC_ACTION>& actions)
{
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        const std::size_t slash = item.find('/');
        DWORD type = 0, delay = 0;
        if (slash == std::string::npos || !ParseRecordNumber(item.substr(0, slash), type) ||
            !ParseRecordNumber(item.substr(slash + 1), delay) || type > SC_ACTION_RUN_COMMAND)
            return false;
        actions.push_back({static_cast<SC_ACTION_TYPE>(type), delay});
    }
    return true;
}

// Copies what a query gives into the caller's buffer, as Windows lays it out: the structure first, what
// it points to after it.
BOOL Give(const void* head, std::size_t headSize, const std::vector<std::pair<const void*, std::size_t>>& tails,
          const std::vector<void**>& pointers, BYTE* buffer, DWORD size, DWORD* needed)
{
    std::size_t total = headSize;
    for (const auto& tail : tails)
        total += tail.second;
    *needed = static_cast<DWORD>(total);
    if (buffer == nullptr || size < total)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, head, headSize);
    std::size_t at = headSize;
    for (std::size_t i = 0; i < tails.size(); ++i) {
        std::memcpy(buffer + at, tails[i].first, tails[i].second);
        // The pointer's place in the copied structure: its offset in the original one.
        const auto offset = reinterpret_cast<const BYTE*>(pointers[i]) - static_cast<const BYTE*>(head);
        void* where = buffer + at;
        std::memcpy(buffer + offset, &where, sizeof where);
        at += tails[i].second;
    }
    return TRUE;
}
}  // namespace

BOOL ChangeServiceConfig2A(SC_HANDLE service, DWORD infoLevel, void* info)
{
    if (!IsServiceHandle(service) || info == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    if (DWORD rc = CheckChangeRights())
        return Fail(rc);
    ServiceRecord record;
    if (DWORD rc = ReadServiceRecord(service->folder, record))
        return Fail(rc);
    switch (infoLevel) {
    case SERVICE_CONFIG_DESCRIPTION: {
        const char* text = static_cast<SERVICE_DESCRIPTIONA*>(info)->lpDescription;
        const std::string description = text != nullptr ? text : "";
        if (description.find_first_of("\r\n") != std::string::npos)
            return Fail(ERROR_INVALID_PARAMETER);  // the record is a line per field
        record.description = description;
        break;
    }
    case SERVICE_CONFIG_DELAYED_AUTO_START_INFO:
        record.delayedAutoStart = static_cast<SERVICE_DELAYED_AUTO_START_INFO*>(info)->fDelayedAutostart != 0;
        break;
    case SERVICE_CONFIG_FAILURE_ACTIONS: {
        const auto* f = static_cast<SERVICE_FAILURE_ACTIONSA*>(info);
        if (f->cActions != 0 && f->lpsaActions == nullptr)
            return Fail(ERROR_INVALID_PARAMETER);
        record.failureResetSeconds = f->dwResetPeriod;
        record.failureActions = ActionsText(*f);
        break;
    }
    default:
        return Fail(ERROR_INVALID_LEVEL);
    }
    if (DWORD rc = WriteServiceRecord(service->folder, record))
        return Fail(rc);
    return TRUE;
}

BOOL QueryServiceConfig2A(SC_HANDLE service, DWORD infoLevel, BYTE* buffer, DWORD size, DWORD* needed)
{
    if (!IsServiceHandle(service) || needed == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    ServiceRecord record;
    if (DWORD rc = ReadServiceRecord(service->folder, record))
        return Fail(rc);
    switch (infoLevel) {
    case SERVICE_CONFIG_DESCRIPTION: {
        SERVICE_DESCRIPTIONA head{};
        return Give(&head, sizeof head, {{record.description.c_str(), record.description.size() + 1}},
                    {reinterpret_cast<void**>(&head.lpDescription)}, buffer, size, needed);
    }
    case SERVICE_CONFIG_DELAYED_AUTO_START_INFO: {
        SERVICE_DELAYED_AUTO_START_INFO head{record.delayedAutoStart ? TRUE : FALSE};
        return Give(&head, sizeof head, {}, {}, buffer, size, needed);
    }
    case SERVICE_CONFIG_FAILURE_ACTIONS: {
        std::vector<SC_ACTION> actions;
        if (!ActionsOf(record.failureActions, actions))
            return Fail(ERROR_FILE_CORRUPT);
        SERVICE_FAILURE_ACTIONSA head{record.failureResetSeconds, nullptr, nullptr, static_cast<DWORD>(actions.size()), nullptr};
        if (actions.empty())
            return Give(&head, sizeof head, {}, {}, buffer, size, needed);
        return Give(&head, sizeof head, {{actions.data(), actions.size() * sizeof(SC_ACTION)}},
                    {reinterpret_cast<void**>(&head.lpsaActions)}, buffer, size, needed);
    }
    default:
        return Fail(ERROR_INVALID_LEVEL);
    }
}
