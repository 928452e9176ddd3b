#include "settings.h"

#include "ini_values.h"

Settings ReadSettings(const std::string& iniPath)
{
    Settings s;
    s.serviceName = ReadIniString(iniPath, "Settings", "ServiceName", "ORVNTService");
    s.procCount = IniNumber(ReadIniString(iniPath, "Settings", "ProcCount", ""));
    s.accountName = ReadIniString(iniPath, "Settings", "AccountUsername", "");
    s.accountPassword = ReadIniString(iniPath, "Settings", "AccountPassword", "");
    return s;
}
