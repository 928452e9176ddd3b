#include <gtest/gtest.h>

#include <filesystem>

#include "winapi/errors/errors.h"
#include "support/files.h"
#include "winapi/registry/registry.h"
#include "support/system_root_fixture.h"

namespace {
struct Read {
    LONG rc;
    std::string name, data;
};

Read FirstValue(const char* subKey, DWORD nameSize = 1023, DWORD dataSize = 1023, DWORD index = 0)
{
    HKEY key = nullptr;
    LONG rc = RegOpenKeyA(HKEY_LOCAL_MACHINE, subKey, &key);
    if (rc != ERROR_SUCCESS)
        return {rc, "", ""};
    char name[2048] = "";
    unsigned char data[2048] = "";
    DWORD type = 0;
    rc = RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    if (rc == ERROR_SUCCESS) {
        EXPECT_EQ(type, REG_SZ);
        EXPECT_EQ(nameSize, strlen(name));
        EXPECT_EQ(dataSize, strlen(reinterpret_cast<char*>(data)) + 1);
    }
    return {rc, name, reinterpret_cast<char*>(data)};
}

constexpr const char* kKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Orvandis.exe";
}  // namespace

TEST(Registry, ReadsValuesInOrderAndIgnoresCaseOfKeyNames)
{
    SystemRootFixture sys;
    sys.SetAppPathsKey("# engine location\r\n\r\n=/opt/orvandis/Orvandis.exe\r\nPath=/opt/orvandis\nbare line\n");
    Read first = FirstValue(kKey);
    EXPECT_EQ(first.rc, ERROR_SUCCESS);
    EXPECT_EQ(first.name, "");
    EXPECT_EQ(first.data, "/opt/orvandis/Orvandis.exe");
    Read second = FirstValue("software\\MICROSOFT\\windows\\currentversion\\app paths\\ORVANDIS.EXE", 1023, 1023, 1);
    EXPECT_EQ(second.name, "Path");
    EXPECT_EQ(second.data, "/opt/orvandis");
    EXPECT_EQ(FirstValue(kKey, 1023, 1023, 2).data, "bare line");
    EXPECT_EQ(FirstValue(kKey, 1023, 1023, 3).rc, ERROR_NO_MORE_ITEMS);
}

TEST(Registry, MissingKeysAndValuesThatDoNotFitFail)
{
    SystemRootFixture sys;
    EXPECT_EQ(FirstValue(kKey).rc, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FirstValue("SOFTWARE\\..\\x").rc, ERROR_FILE_NOT_FOUND);
    sys.SetAppPathsKey("");
    EXPECT_EQ(FirstValue(kKey).rc, ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(FirstValue("SOFTWARE\\Microsoft\\..\\Microsoft").rc, ERROR_INVALID_NAME);

    sys.SetAppPathsKey("=" + std::string(1022, 'd') + "\n");
    EXPECT_EQ(FirstValue(kKey).data.size(), 1022u);
    sys.SetAppPathsKey("=" + std::string(1023, 'd') + "\n");
    EXPECT_EQ(FirstValue(kKey).rc, ERROR_MORE_DATA);
    sys.SetAppPathsKey(std::string(1023, 'n') + "=x\n");
    EXPECT_EQ(FirstValue(kKey).rc, ERROR_MORE_DATA);
}
