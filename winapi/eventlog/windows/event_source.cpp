#include "winapi/eventlog/event_source.h"

#include <windows.h>

namespace {
std::string KeyOf(const std::string& source)
{
    return "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\" + source;
}
}  // namespace

DWORD InstallEventSource(const std::string& source, const std::string& messageFile)
{
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, KeyOf(source).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                              nullptr);
    if (rc != ERROR_SUCCESS)
        return static_cast<DWORD>(rc);
    const DWORD types = EVENTLOG_ERROR_TYPE | EVENTLOG_WARNING_TYPE | EVENTLOG_INFORMATION_TYPE;
    // REG_SZ, as the package writes the default service's: one type wherever it is written (the path
    // holds no variable to expand).
    rc = RegSetValueExA(key, "EventMessageFile", 0, REG_SZ, reinterpret_cast<const BYTE*>(messageFile.c_str()),
                        static_cast<DWORD>(messageFile.size() + 1));
    if (rc == ERROR_SUCCESS)
        rc = RegSetValueExA(key, "TypesSupported", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&types), sizeof types);
    RegCloseKey(key);
    return static_cast<DWORD>(rc);
}

DWORD RemoveEventSource(const std::string& source)
{
    const LONG rc = RegDeleteKeyA(HKEY_LOCAL_MACHINE, KeyOf(source).c_str());
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : static_cast<DWORD>(rc);
}
