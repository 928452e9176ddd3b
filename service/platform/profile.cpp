#include "platform/profile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/system_root.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string_view Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::string ResolvePath(const char* fileName)
{
    if (std::strchr(fileName, '/') == nullptr)
        return WindowsDirectory() + "/" + fileName;
    return fileName;
}

// Walks the file line by line; only the first section of the given name is searched, and the first
// key of the given name in it wins.
std::optional<std::string> FindValue(const std::string& content, std::string_view section, std::string_view key)
{
    enum { Before, Inside, Done } where = Before;
    size_t pos = 0;
    while (pos < content.size() && where != Done) {
        size_t end = content.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = content.size();
        std::string_view line = Trim(std::string_view(content).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
            if (where == Inside)
                where = Done;
            else if (EqualNoCase(name, section))
                where = Inside;
            continue;
        }
        if (where != Inside)
            continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        if (EqualNoCase(Trim(line.substr(0, eq)), key))
            return std::string(Unquote(Trim(line.substr(eq + 1))));
    }
    return std::nullopt;
}
}  // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                               DWORD size, const char* fileName)
{
    if (buffer == nullptr || size == 0)
        return 0;
    std::optional<std::string> value;
    if (section && key && fileName) {
        std::ifstream in(ResolvePath(fileName), std::ios::binary);
        if (in) {
            std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            value = FindValue(content, section, key);
        }
    }
    std::string_view result = value ? std::string_view(*value) : std::string_view(defaultValue ? defaultValue : "");
    size_t n = std::min<size_t>(result.size(), size - 1);
    std::memcpy(buffer, result.data(), n);
    buffer[n] = '\0';
    SetLastError(value ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    return static_cast<DWORD>(n);
}
