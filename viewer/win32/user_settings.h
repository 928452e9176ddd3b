#pragma once
#include <string>

// The viewer's settings of the user, in the user's registry hive:
// HKEY_CURRENT_USER\Software\Corvalen Software\Orvandis Pro\Viewer.
bool RememberedReconnect();  // "ReconnectAutomatically" (REG_DWORD), off when missing
void RememberReconnect(bool on);
// "ServerLogFolder" (REG_SZ), empty when missing: where the Server Log is kept on disk.
std::string ServerLogFolderSetting();
