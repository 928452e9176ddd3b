#include "settings/settings.h"

#include "settings/ini_encoding.h"
#include "settings/ini_values.h"
#include "log/log.h"
#include "winapi/errors/errors.h"
#include "winapi/files/opened_file.h"
#include "log/text_format.h"

Settings ReadSettings(const std::string& iniPath)
{
    Settings s;
    s.serviceName = ReadIniString(iniPath, "Settings", "ServiceName", "ORVNTService");
    s.procCount = IniNumber(ReadIniString(iniPath, "Settings", "ProcCount", ""));
    s.accountName = ReadIniString(iniPath, "Settings", "AccountUsername", "");
    s.accountPassword = ReadIniString(iniPath, "Settings", "AccountPassword", "");
    s.systemLog = IniYes(ReadIniString(iniPath, "Settings", "SystemLog", "Yes"));
    s.umask = ReadIniString(iniPath, "Settings", "UMask", "");
    s.description = ReadIniString(iniPath, "Settings", "Description", Settings::kServiceDescription);
    s.delayedAutoStart = IniYes(ReadIniString(iniPath, "Settings", "DelayedAutoStart", "No"));
    const auto count = [&](const char* key, std::int32_t& value) {
        const std::string text = ReadIniString(iniPath, "Settings", key, "");
        if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 9)
            value = IniNumber(text);
    };
    count("RecoveryRestarts", s.recoveryRestarts);
    count("RecoveryDelaySeconds", s.recoveryDelaySeconds);
    count("RecoveryResetSeconds", s.recoveryResetSeconds);
    return s;
}

bool ParseUmask(const std::string& text, unsigned& mask)
{
    if (text.empty() || text.size() > 4)
        return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '7')
            return false;
        value = value * 8 + static_cast<unsigned>(c - '0');
    }
    if (value > 0777)
        return false;
    mask = value;
    return true;
}

std::string ProcessKey(const std::string& iniPath, std::int32_t n, const char* key, const char* def)
{
    return ReadIniString(iniPath, ProcessSection(n).c_str(), key, def);
}

void WarnOfUnreadableIni(const std::string& iniPath)
{
    OpenedFile ini;
    if (ini.Open(iniPath) != ERROR_SUCCESS)
        return;
    IniEncoding encoding = DetectIniEncoding(ini.Content());
    if (!IniEncodingReadable(encoding))
        Log(Format("The INI file '%s' is %s, which this build does not read: every setting has its default. "
                   "Save it as UTF-8.\n",
                   iniPath.c_str(), IniEncodingName(encoding)));
}
