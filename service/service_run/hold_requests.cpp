#include "service_run/hold_requests.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <random>

#include "log/log.h"
#include "log/text_format.h"
#include "winapi/errors/errors.h"
#include "winapi/process/process.h"
#include "winapi/registry/registry.h"

namespace {
constexpr const char* kPrefix = "Hold";
// A value is one request: a slot number, a request's mark and a user name. Anything longer is no
// request of ours, and is told rather than cut.
constexpr DWORD kLongestValue = 1024;

std::string ParametersKey(const std::string& serviceName)
{
    return "SYSTEM\\CurrentControlSet\\Services\\" + serviceName + "\\Parameters";
}

// "HoldN" with N a slot number; -1 for any other name.
std::int32_t SlotOfName(const char* name)
{
    // Value names compare without regard to case.
    for (size_t i = 0; kPrefix[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(kPrefix[i])))
            return -1;
    const char* digits = name + std::strlen(kPrefix);
    if (*digits == '\0' || std::strlen(digits) > 4 || std::strspn(digits, "0123456789") != std::strlen(digits))
        return -1;
    return static_cast<std::int32_t>(std::strtol(digits, nullptr, 10));
}
}  // namespace

DWORD WriteHoldRequest(const std::string& serviceName, std::int32_t n, const std::string& who)
{
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, ParametersKey(serviceName).c_str(), 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS)
        return static_cast<DWORD>(rc);
    // Unique for each request: the time to the microsecond and a random number.
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string data = Format("%llx.%08x %s", static_cast<unsigned long long>(now),
                                    static_cast<unsigned>(std::random_device{}()), who.c_str());
    const std::string name = kPrefix + std::to_string(n);
    rc = RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const unsigned char*>(data.c_str()),
                        static_cast<DWORD>(data.size() + 1));
    RegCloseKey(key);
    return static_cast<DWORD>(rc);
}

std::map<std::int32_t, std::string> HoldRequests::Read() const
{
    std::map<std::int32_t, std::string> values;
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExA(HKEY_LOCAL_MACHINE, ParametersKey(m_serviceName).c_str(), 0, KEY_READ, &key);
    if (opened != ERROR_SUCCESS) {
        if (opened != ERROR_FILE_NOT_FOUND)
            LogCallFailure("RegOpenKeyEx", static_cast<DWORD>(opened));
        return values;
    }
    for (DWORD index = 0;; ++index) {
        char name[256];
        unsigned char data[kLongestValue + 1];
        DWORD nameLength = sizeof name, dataLength = sizeof data, type = 0;
        const LONG rc = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &dataLength);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc == ERROR_MORE_DATA) {
            Log(Format("A value of the key '%s' is longer than %u bytes: it is no hold request, and is not read\n",
                       ParametersKey(m_serviceName).c_str(), static_cast<unsigned>(kLongestValue)));
            continue;
        }
        if (rc != ERROR_SUCCESS) {
            LogCallFailure("RegEnumValue", static_cast<DWORD>(rc));
            break;
        }
        const std::int32_t slot = SlotOfName(name);
        if (slot >= 0 && type == REG_SZ)
            values[slot] = std::string(reinterpret_cast<const char*>(data));
    }
    RegCloseKey(key);
    return values;
}

void HoldRequests::TakeAllAsSeen() { m_seen = Read(); }

std::vector<HoldRequest> HoldRequests::TakeNew()
{
    std::vector<HoldRequest> fresh;
    for (const auto& [slot, request] : Read()) {
        auto seen = m_seen.find(slot);
        if (seen != m_seen.end() && seen->second == request)
            continue;
        m_seen[slot] = request;
        const size_t space = request.find(' ');
        fresh.push_back({slot, space == std::string::npos ? std::string("an administrator") : request.substr(space + 1)});
    }
    return fresh;
}
