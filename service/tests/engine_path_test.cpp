#include <gtest/gtest.h>

#include <filesystem>

#include "settings/engine_path.h"
#include "support/files.h"
#include "service_run/host.h"
#include "log/log.h"
#include "settings/network_logging_flag.h"
#include "support/system_root_fixture.h"

namespace {
int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}
}  // namespace

// The flag is process-wide and never cleared, so the cases without it come first in this one test.
TEST(EnginePath, FromTheAppPathsValueOrTheDefaultsForTheCurrentFlag)
{
    SystemRootFixture sys;
    SetLogPath(sys.LogPath());
    const std::string kDefaultFolder = "C:\\Program Files\\Corvalen Software\\Orvandis Pro";
    const std::string kDefaultExe = "\"C:\\Program Files\\Corvalen Software\\Orvandis Pro\\orvandis.exe\"";

    struct Case {
        const char* key;  // null: no key at all
        std::string normal, network, folder;
    } cases[] = {
        {nullptr, kDefaultExe + " -FS", kDefaultExe + " -FSL", kDefaultFolder},
        {"=/opt/orvandis/Orvandis.exe\n", "\"/opt/orvandis/Orvandis.exe\" -FS", "\"/opt/orvandis/Orvandis.exe\" -FSL",
         "/opt/orvandis/"},
        {"=/opt/orvandis\n", "\"/opt/orvandis\\Orvandis.exe\" -FS", "\"/opt/orvandis\\Orvandis.exe\" -FSL",
         "/opt/orvandis"},
        {"=/opt/orvandis/orvandis.exe\n", "\"/opt/orvandis/orvandis.exe\\Orvandis.exe\" -FS",
         "\"/opt/orvandis/orvandis.exe\\Orvandis.exe\" -FSL", "/opt/orvandis/orvandis.exe"},
        {"", kDefaultExe + " -FS", kDefaultExe + " -FSL", kDefaultFolder},
    };
    auto setKey = [&](const char* key) {
        std::filesystem::remove_all(sys / "registry");
        if (key)
            sys.SetAppPathsKey(key);
    };

    ASSERT_FALSE(NetworkLoggingFlag());
    for (const Case& c : cases) {
        setKey(c.key);
        EXPECT_EQ(GetEnginePath(EnginePathMode::CommandLine), c.normal);
        EXPECT_EQ(GetEnginePath(EnginePathMode::Folder), c.folder);
    }
    EXPECT_FALSE(FileExists(sys.LogPath())) << "nothing is logged without the flag";

    SetNetworkLoggingFlag();
    for (const Case& c : cases) {
        setKey(c.key);
        EXPECT_EQ(GetEnginePath(EnginePathMode::CommandLine), c.network);
        EXPECT_EQ(GetEnginePath(EnginePathMode::Folder), c.folder);
    }
    std::string log = sys.Log();
    EXPECT_EQ(Count(log, " - Set Network Logging\r\n"), 5) << "one entry per network command line, none for folders";
}
