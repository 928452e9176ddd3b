#include "settings/engine_path.h"

#include <cstring>
#include <optional>
#include <vector>

#include "winapi/errors/errors.h"
#include "log/log.h"
#include "settings/network_logging_flag.h"
#include "winapi/registry/registry.h"
#include "log/text_format.h"

namespace {
// The data of a string value, as many bytes as the registry gave: Windows stores a string without its
// terminating NUL when the writer left it out.
std::optional<std::string> StringData(DWORD type, const unsigned char* data, DWORD length)
{
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return std::nullopt;
    std::string text(reinterpret_cast<const char*>(data), length);
    return text.substr(0, text.find('\0'));
}

// The first value of the engine's App Paths key in one registry view, whatever its name.
std::optional<std::string> ReadAppPathsValue(DWORD view)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEngineAppPathsKey, 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return std::nullopt;
    char name[1023];
    DWORD nameLength = sizeof name;
    // A value that does not fit (the call needs room for a terminator it adds) counts as none.
    std::vector<unsigned char> data(1023);
    DWORD dataLength = static_cast<DWORD>(data.size());
    DWORD type = 0;
    LONG rc = RegEnumValueA(key, 0, name, &nameLength, nullptr, &type, data.data(), &dataLength);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || dataLength > data.size())
        return std::nullopt;
    return StringData(type, data.data(), dataLength);
}

// The original program was 32-bit, so Windows showed it the 32-bit view, where a 32-bit engine's
// installer writes; an engine installed as a 64-bit program is found in the other view.
std::optional<std::string> ReadAppPathsValue()
{
    for (DWORD view : {DWORD{KEY_WOW64_32KEY}, DWORD{KEY_WOW64_64KEY}})
        if (std::optional<std::string> value = ReadAppPathsValue(view))
            return value;
    return std::nullopt;
}
}  // namespace

std::string GetEnginePath(EnginePathMode mode)
{
    std::optional<std::string> value = ReadAppPathsValue();
    if (mode == EnginePathMode::Folder) {
        if (!value)
            return kDefaultEngineFolder;
        if (value->find(kEngineFileName) != std::string::npos)
            return value->substr(0, value->size() - std::strlen(kEngineFileName));
        return *value;
    }
    const bool network = NetworkLoggingFlag();
    if (network)
        // "\r\n" through the writer's LF to CR LF gives CR CR LF: the log's bytes as they have always been.
        Log("Set Network Logging\r\n");
    const char* engineSwitch = network ? "-FSL" : "-FS";
    if (!value)
        return network ? kDefaultEngineNetworkCommandLine : kDefaultEngineCommandLine;
    if (value->find(kEngineFileName) != std::string::npos)
        return Format("\"%s\" %s", value->c_str(), engineSwitch);
    return Format("\"%s\\%s\" %s", value->c_str(), kEngineFileName, engineSwitch);
}
