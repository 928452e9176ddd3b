#include "ini_values.h"

#include <cstdint>

#include "winapi/registry/profile.h"
#include "text_format.h"

std::string ReadIniString(const std::string& iniPath, const char* section, const char* key, const char* defaultValue)
{
    char buffer[kIniBufferSize];
    DWORD n = GetPrivateProfileStringA(section, key, defaultValue, buffer, sizeof buffer, iniPath.c_str());
    return std::string(buffer, n);
}

std::int32_t IniNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT64_C(0x80000000))
            value = INT64_C(0x80000000);
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(value > INT32_MAX ? INT32_MAX : value);
}

bool IniYes(const std::string& text) { return !text.empty() && (text[0] == 'Y' || text[0] == 'y' || text[0] == '1'); }

std::string ProcessSection(int slot) { return Format("Process%d", slot); }
