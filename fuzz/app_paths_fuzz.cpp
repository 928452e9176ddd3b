// The engine's App Paths key on any file content: its values enumerate within their buffers, and the
// engine's command line and folder come out of it without a fault.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/engine_path.h"
#include "fuzz_target.h"
#include "winapi/errors/errors.h"
#include "winapi/registry/registry.h"

namespace {
const std::string& KeyFile()
{
    static const std::string file = [] {
        char root[] = "/tmp/orvnt-fuzz-root-XXXXXX";
        static const std::string dir = mkdtemp(root);
        setenv("ORVNT_ROOT", dir.c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        });
        const std::string folder = dir + "/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows/CurrentVersion/App Paths";
        std::filesystem::create_directories(folder);
        return folder + "/Orvandis.exe.key";
    }();
    return file;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::ofstream(KeyFile(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                        static_cast<std::streamsize>(size));
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Orvandis.exe",
                    &key) == ERROR_SUCCESS) {
        for (DWORD index = 0; index < 64; ++index) {
            char name[16];
            unsigned char value[64];
            DWORD nameLength = sizeof name, valueLength = sizeof value, type = 0;
            LONG rc = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, value, &valueLength);
            if (rc == ERROR_NO_MORE_ITEMS)
                break;
            if (rc == ERROR_SUCCESS)
                FUZZ_CHECK(nameLength < sizeof name && valueLength <= sizeof value);
        }
        RegCloseKey(key);
    }
    GetEnginePath(EnginePathMode::CommandLine);
    GetEnginePath(EnginePathMode::Folder);
    return 0;
}
