#include "settings/ini_values.h"

#include <cstdint>
#include <vector>

#include "log/log.h"

#include "winapi/registry/profile.h"
#include "log/text_format.h"

std::string ReadIniString(const std::string& iniPath, const char* section, const char* key, const char* defaultValue)
{
    // The call cuts a value at the buffer, giving its size less one: a larger buffer until it fits.
    std::vector<char> buffer(512);
    for (;;) {
        const DWORD n = GetPrivateProfileStringA(section, key, defaultValue, buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), iniPath.c_str());
        if (n + 1 < buffer.size())
            return std::string(buffer.data(), n);
        if (buffer.size() > kIniValueLimit) {
            Log(Format("The value of %s in section %s of '%s' is longer than %u characters; its first %u are used\n",
                       key, section, iniPath.c_str(), static_cast<unsigned>(kIniValueLimit),
                       static_cast<unsigned>(kIniValueLimit)));
            return std::string(buffer.data(), kIniValueLimit);
        }
        buffer.resize(buffer.size() * 4);
    }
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
