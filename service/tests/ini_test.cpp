#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "support/files.h"
#include "settings/ini_values.h"
#include "winapi/registry/profile.h"
#include "settings/settings.h"
#include "support/temp_dir.h"

namespace {
const char* kIni =
    "; a comment line\r\n"
    "Orphan=before any section\r\n"
    "[Settings] trailing text is ignored\r\n"
    "ServiceName = \"  Quoted Name  \"\r\n"
    "single='x'\r\n"
    "mismatched=\"x'\r\n"
    "  Spaced Key\t=\t  value with  inner  blanks \t\r\n"
    "comment=x ;c\r\n"
    "hash=#not a comment\r\n"
    "CASE=Keeps Case\r\n"
    "dup=first\r\n"
    "dup=second\r\n"
    "no equals sign here\r\n"
    "empty=\r\n"
    "; ProcCount=9\r\n"
    "[  process0  ]\n"
    "CommandLine=/bin/true\n"
    "[settings]\n"
    "later=ignored because the section appeared before\n"
    "[Last]\n"
    "tail=no line end";

std::string Read(const std::string& ini, const char* section, const char* key, const char* def = "DEF",
                 DWORD size = 500)
{
    char buffer[500];
    DWORD n = GetPrivateProfileStringA(section, key, def, buffer, size, ini.c_str());
    EXPECT_EQ(n, strlen(buffer));
    return buffer;
}
}  // namespace

TEST(ProfileFile, ReadsValuesWithWindowsRules)
{
    TempDir dir;
    std::string ini = dir / "t.ini";
    WriteFile(ini, kIni);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Settings", "ServiceName", "  Quoted Name  "},
        {"SETTINGS", "servicename", "  Quoted Name  "},
        {"Settings", "single", "x"},
        {"Settings", "mismatched", "\"x'"},
        {"Settings", "Spaced Key", "value with  inner  blanks"},
        {"Settings", "comment", "x ;c"},
        {"Settings", "hash", "#not a comment"},
        {"Settings", "case", "Keeps Case"},
        {"Settings", "dup", "first"},
        {"Settings", "empty", ""},
        {"Settings", "ProcCount", "DEF"},
        {"Settings", "no equals sign here", "DEF"},
        {"Settings", "Orphan", "DEF"},
        {"Settings", "later", "DEF"},
        {"Process0", "CommandLine", "/bin/true"},
        {"Last", "tail", "no line end"},
        {"Missing", "tail", "DEF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(ini, c.section, c.key), c.expected) << c.section << "/" << c.key;

    // A file not written for a while is parsed once and kept: the same answers from what is kept.
    const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, ini.c_str(), anHourAgo, 0), 0);
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases)
            EXPECT_EQ(Read(ini, c.section, c.key), c.expected) << c.section << "/" << c.key << " round " << round;
    // Changed behind the same modification time: read again.
    std::string changed = kIni;
    changed.replace(changed.find("/bin/true"), 9, "/bin/false");
    WriteFile(ini, changed);
    ASSERT_EQ(utimensat(AT_FDCWD, ini.c_str(), anHourAgo, 0), 0);
    EXPECT_EQ(Read(ini, "Process0", "CommandLine"), "/bin/false");
}

TEST(ProfileFile, RewritesWithinOneClockTickAreEachSeen)
{
    // Same file, same size, and many rewrites within one tick of the file system's clock, so that the
    // times alone cannot tell them apart.
    TempDir dir;
    std::string ini = dir / "t.ini";
    for (int round = 0; round < 200; ++round) {
        const std::string value = round % 2 ? "odd" : "evn";
        WriteFile(ini, "[S]\nk=" + value + "\n");
        ASSERT_EQ(Read(ini, "S", "k"), value) << "round " << round;
    }
}

TEST(ProfileFile, CutsLongValuesAndDefaultsToTheBufferLessOneButTheServiceReadsThemWhole)
{
    TempDir dir;
    std::string ini = dir / "t.ini";
    const std::string value = std::string(4000, 'v') + "end";
    WriteFile(ini, "[S]\nlong=" + value + "\n");
    EXPECT_EQ(ReadIniString(ini, "S", "long", ""), value) << "a value of any length, whole";
    EXPECT_EQ(Read(ini, "S", "long", "", 10), std::string(9, 'v'));
    EXPECT_EQ(Read(ini, "S", "none", "abcdef", 4), "abc");
}

TEST(ProfileFile, MissingFileGivesTheDefault)
{
    TempDir dir;
    EXPECT_EQ(Read(dir / "absent.ini", "Settings", "ServiceName", "ORVNTService"), "ORVNTService");
}

TEST(ProfileFile, BareNameIsLookedUpInTheWindowsDirectoryNeverTheCurrentOne)
{
    TempDir root;
    ScopedEnv env("ORVNT_ROOT", root.path());
    mkdir((root / "windows").c_str(), 0755);
    WriteFile(root / "windows/ORVNTService.ini", "[Settings]\nServiceName=FromWindows\n");
    TempDir cwd;
    WriteFile(cwd / "ORVNTService.ini", "[Settings]\nServiceName=FromCurrent\n");
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);
    EXPECT_EQ(Read("ORVNTService.ini", "Settings", "ServiceName"), "FromWindows");
    ASSERT_EQ(chdir(old), 0);
}

TEST(IniValues, NumbersReadLikeADecimalPrefix)
{
    struct Case {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"", 0}, {"x", 0}, {"42", 42}, {"-3", -3}, {"+7", 7}, {"  12", 12}, {"2abc", 2}, {"- 1", 0},
        {"007", 7}, {"1.9", 1}, {"2147483647", 2147483647}, {"99999999999", 2147483647},
        {"-2147483648", -2147483647 - 1}, {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(IniValues, YesMeansAFirstCharacterOfYOr1)
{
    for (const char* yes : {"Y", "y", "Yes", "1", "yes please", "10"})
        EXPECT_TRUE(IniYes(yes)) << yes;
    for (const char* no : {"", "N", "No", "0", "True", " Y", "on"})
        EXPECT_FALSE(IniYes(no)) << no;
}

TEST(Settings, ReadsKeysWithTheirDefaults)
{
    TempDir dir;
    std::string ini = dir / "s.ini";
    Settings none = ReadSettings(ini);
    EXPECT_EQ(none.serviceName, "ORVNTService");
    EXPECT_EQ(none.procCount, 0);
    EXPECT_EQ(none.accountName, "");
    WriteFile(ini, "[Settings]\nServiceName=Engine\nProcCount=3 processes\nAccountUsername=LocalSystem\n"
                   "AccountPassword=' secret '\n");
    Settings s = ReadSettings(ini);
    EXPECT_EQ(s.serviceName, "Engine");
    EXPECT_EQ(s.procCount, 3);
    EXPECT_EQ(s.accountName, "LocalSystem");
    EXPECT_EQ(s.accountPassword, " secret ");
}
