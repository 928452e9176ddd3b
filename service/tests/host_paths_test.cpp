#include <gtest/gtest.h>

#include "settings/host_paths.h"

TEST(HostPaths, DerivedFromTheProgramsOwnPath)
{
    struct Case {
        const char* module;
        const char* exe;
        const char* ini;
        const char* log;
    } cases[] = {
        {"/opt/x/ORVNTService", "/opt/x/ORVNTService", "/opt/x/ORVNTService.ini", "/opt/x/ORVNTService.log"},
        {"/opt/x/EngineHost", "/opt/x/EngineHost", "/opt/x/EngineHost.ini", "/opt/x/EngineHost.log"},
        {"/opt/x/ORVNTService.exe", "/opt/x/ORVNTService.exe", "/opt/x/ORVNTService.ini", "/opt/x/ORVNTService.log"},
        {"/opt/x/host.v2", "/opt/x/host.v2", "/opt/x/host.v2.ini", "/opt/x/host.v2.log"},
        {"/opt/a.b/cd", "/opt/a.b/cd", "/opt/a.b/cd.ini", "/opt/a.b/cd.log"},
        {"/opt/ab.c/d", "/opt/ab.c/d", "/opt/ab.c/d.ini", "/opt/ab.c/d.log"},
        {".abc", ".abc", ".abc.ini", ".abc.log"},
#if defined(_WIN32)
        {"C:\\Orvandis\\ORVNTService.exe", "C:\\Orvandis\\ORVNTService.exe", "C:\\Orvandis\\ORVNTService.ini",
         "C:\\Orvandis\\ORVNTService.log"},
        {"C:\\ab.c\\d", "C:\\ab.c\\d", "C:\\ab.c\\d.ini", "C:\\ab.c\\d.log"},
#endif
    };
    for (const Case& c : cases) {
        HostPaths p = PathsFromModule(c.module, "argv0");
        EXPECT_EQ(p.exePath, c.exe);
        EXPECT_EQ(p.iniPath, c.ini);
        EXPECT_EQ(p.logPath, c.log);
    }
}

TEST(HostPaths, FallBackToBareNamesWhenTheOwnPathIsUnusable)
{
    HostPaths p = PathsFromModule(nullptr, "./ORVNTService");
    EXPECT_EQ(p.exePath, "./ORVNTService");
    EXPECT_EQ(p.iniPath, "ORVNTService.ini");
    EXPECT_EQ(p.logPath, "ORVNTService.log");
}

TEST(HostPaths, TheRunningProgramFindsItsOwnPath)
{
    HostPaths p = DeriveHostPaths("argv0");
#if defined(_WIN32)
    EXPECT_EQ(p.exePath.substr(1, 2), ":\\") << p.exePath;
    EXPECT_EQ(p.iniPath, p.exePath.substr(0, p.exePath.size() - 4) + ".ini");
#else
    EXPECT_EQ(p.exePath.front(), '/');
    EXPECT_EQ(p.iniPath, p.exePath + ".ini");
#endif
}
