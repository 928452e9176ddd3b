#include "shell/server_log_folder.h"

#include <windows.h>

std::string ServerLogFolder(const std::string& setting)
{
    if (!setting.empty())
        return setting;
    char folder[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathA(sizeof folder, folder);
    return n == 0 || n > MAX_PATH ? std::string() : std::string(folder, n) + "Orvandis Pro Viewer";
}
