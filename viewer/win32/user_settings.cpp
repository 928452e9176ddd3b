#include "win32/user_settings.h"

#include <windows.h>

namespace {
constexpr const char* kKey = "Software\\Corvalen Software\\Orvandis Pro\\Viewer";
constexpr const char* kReconnect = "ReconnectAutomatically";
constexpr const char* kServerLogFolder = "ServerLogFolder";
}  // namespace

bool RememberedReconnect()
{
    DWORD value = 0, size = sizeof value;
    return RegGetValueA(HKEY_CURRENT_USER, kKey, kReconnect, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS &&
           value != 0;
}

void RememberReconnect(bool on)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;  // the choice holds for this run only
    const DWORD value = on ? 1 : 0;
    RegSetValueExA(key, kReconnect, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

std::string ServerLogFolderSetting()
{
    DWORD size = 0;
    if (RegGetValueA(HKEY_CURRENT_USER, kKey, kServerLogFolder, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS ||
        size == 0)
        return {};
    std::string folder(size, '\0');
    if (RegGetValueA(HKEY_CURRENT_USER, kKey, kServerLogFolder, RRF_RT_REG_SZ, nullptr, folder.data(), &size) != ERROR_SUCCESS)
        return {};
    folder.resize(folder.find('\0'));
    return folder;
}
