#include "winapi/registry/registry.h"

#include <dirent.h>
#include <strings.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "winapi/errors/errors.h"
#include "winapi/registry/system_root.h"

struct RegistryKey {
    std::string folder;  // the key's folder: its subkeys' files and folders are in it
    std::string file;    // the key's own file of values (may not exist: a key with no values)
};

namespace {
const char* RootName(HKEY key)
{
    if (key == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    return nullptr;
}

// The entry of folder whose name equals wanted without regard to case, or "" when none.
std::string FindNoCase(const std::string& folder, const std::string& wanted)
{
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return "";
    std::string found;
    while (dirent* e = readdir(dir)) {
        if (strcasecmp(e->d_name, wanted.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::vector<std::string> SplitKeyPath(const char* subKey)
{
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = subKey; *p; ++p) {
        if (*p == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += *p;
        }
    }
    parts.push_back(part);
    return parts;
}

bool IsValidPart(const std::string& part)
{
    return !part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos;
}

struct Value {
    std::string name;
    std::string data;
};

std::vector<Value> ReadValues(const std::string& file)
{
    std::vector<Value> values;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            values.push_back({"", line});
        else
            values.push_back({line.substr(0, eq), line.substr(eq + 1)});
    }
    return values;
}
}  // namespace

LONG RegOpenKeyA(HKEY key, const char* subKey, HKEY* result)
{
    if (result == nullptr || key == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string folder;
    if (const char* root = RootName(key))
        folder = SystemRoot() + "/registry/" + root;
    else
        folder = key->folder;
    std::string file;
    if (subKey != nullptr && *subKey != '\0') {
        std::vector<std::string> parts = SplitKeyPath(subKey);
        for (size_t i = 0; i < parts.size(); ++i) {
            if (!IsValidPart(parts[i]))
                return ERROR_INVALID_NAME;
            std::string asFolder = FindNoCase(folder, parts[i]);
            std::string asFile = FindNoCase(folder, parts[i] + ".key");
            if (asFolder.empty() && asFile.empty())
                return ERROR_FILE_NOT_FOUND;
            std::string next = folder + "/" + (asFolder.empty() ? parts[i] : asFolder);
            file = asFile.empty() ? next + ".key" : folder + "/" + asFile;
            folder = next;
        }
    }
    *result = new RegistryKey{folder, file};
    return ERROR_SUCCESS;
}

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, DWORD access, HKEY* result)
{
    const DWORD views = KEY_WOW64_32KEY | KEY_WOW64_64KEY;
    if (options != 0 || (access & ~(KEY_READ | views)) != 0 || (access & views) == views)
        return result != nullptr ? (*result = nullptr, ERROR_INVALID_PARAMETER) : ERROR_INVALID_PARAMETER;
    return RegOpenKeyA(key, subKey, result);
}

LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameLength, DWORD*, DWORD* type, unsigned char* data,
                   DWORD* dataLength)
{
    if (key == nullptr || RootName(key) != nullptr || name == nullptr || nameLength == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::vector<Value> values = key->file.empty() ? std::vector<Value>{} : ReadValues(key->file);
    if (index >= values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& v = values[index];
    if (v.name.size() + 1 > *nameLength)
        return ERROR_MORE_DATA;
    if (data != nullptr && (dataLength == nullptr || v.data.size() + 1 > *dataLength))
        return ERROR_MORE_DATA;
    std::memcpy(name, v.name.c_str(), v.name.size() + 1);
    *nameLength = static_cast<DWORD>(v.name.size());
    if (data != nullptr)
        std::memcpy(data, v.data.c_str(), v.data.size() + 1);
    if (dataLength != nullptr)
        *dataLength = static_cast<DWORD>(v.data.size() + 1);
    if (type != nullptr)
        *type = REG_SZ;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    if (key == nullptr || RootName(key) != nullptr)
        return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}
