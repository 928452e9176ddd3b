#include "engine_path.h"

#include <cstring>
#include <optional>

#include "platform/errors.h"
#include "host.h"
#include "log.h"
#include "network_logging_flag.h"
#include "platform/registry.h"
#include "text_format.h"

namespace {
// The first value of the engine's App Paths key, whatever its name.
std::optional<std::string> ReadAppPathsValue()
{
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, kEngineAppPathsKey, &key) != ERROR_SUCCESS)
        return std::nullopt;
    char name[1023];
    DWORD nameLength = sizeof name;
    unsigned char data[1023];
    DWORD dataLength = sizeof data;
    LONG rc = RegEnumValueA(key, 0, name, &nameLength, nullptr, nullptr, data, &dataLength);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data));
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
