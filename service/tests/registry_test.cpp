#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "winapi/errors/errors.h"
#include "support/files.h"
#include "winapi/registry/registry.h"
#include "support/scoped_user.h"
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

namespace {
constexpr const char* kParameters = "SYSTEM\\CurrentControlSet\\Services\\Demo\\Parameters";

LONG Set(HKEY key, const char* name, const std::string& data, DWORD type = REG_SZ)
{
    return RegSetValueExA(key, name, 0, type, reinterpret_cast<const unsigned char*>(data.c_str()),
                          static_cast<DWORD>(data.size() + 1));
}

LONG Create(const char* subKey, DWORD access, HKEY* key, DWORD* disposition = nullptr)
{
    return RegCreateKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key,
                           disposition);
}

struct Mode {
    uid_t owner;
    mode_t mode;
};
Mode ModeOf(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? Mode{st.st_uid, st.st_mode & 07777} : Mode{static_cast<uid_t>(-1), 0};
}
}  // namespace

TEST(Registry, KeysMadeAndValuesSetAreEveryonesToReadAndTheirMakersAloneToChange)
{
    SystemRootFixture sys;
    chmod((sys / "").c_str(), 0755);
    const mode_t umaskBefore = umask(077);
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(Create(kParameters, KEY_SET_VALUE, &key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    EXPECT_EQ(Set(key, "Hold1", "a alice"), ERROR_SUCCESS);
    EXPECT_EQ(Set(key, "Hold2", "b bob"), ERROR_SUCCESS);
    EXPECT_EQ(Set(key, "hold1", "c carol"), ERROR_SUCCESS) << "names compare without regard to case";
    for (const char* name : {"a=b", "a\nb"})
        EXPECT_EQ(Set(key, name, "x"), ERROR_INVALID_PARAMETER) << name;
    EXPECT_EQ(Set(key, "Hold3", "two\nlines"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(Set(key, "Hold3", "binary", REG_BINARY), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    umask(umaskBefore);

    EXPECT_EQ(Create(kParameters, KEY_READ, &key, &disposition), ERROR_SUCCESS);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_EQ(Set(key, "Hold3", "x"), ERROR_ACCESS_DENIED) << "opened for reading";
    RegCloseKey(key);
    Read first = FirstValue(kParameters), second = FirstValue(kParameters, 1023, 1023, 1);
    EXPECT_EQ(first.name + "=" + first.data, "Hold1=c carol");
    EXPECT_EQ(second.name + "=" + second.data, "Hold2=b bob");
    EXPECT_EQ(FirstValue(kParameters, 1023, 1023, 2).rc, ERROR_NO_MORE_ITEMS);

    // Whatever the maker's umask: every folder on the way readable by all, writable by its maker alone.
    std::string path = sys / "registry";
    for (const char* part : {"", "/HKEY_LOCAL_MACHINE", "/SYSTEM", "/CurrentControlSet", "/Services", "/Demo", "/Parameters"}) {
        path += part;
        const Mode m = ModeOf(path);
        EXPECT_EQ(m.owner, geteuid()) << path;
        EXPECT_EQ(m.mode, 0755u) << path;
    }
    EXPECT_EQ(ModeOf(path + ".key").mode, 0644u);

    ScopedUser other;
    if (other.Valid()) {
        const int result = other.Run([] {
            HKEY k = nullptr;
            int wrong = 0;
            wrong |= (Create(kParameters, KEY_SET_VALUE, &k) != ERROR_ACCESS_DENIED) << 0;
            wrong |= (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParameters, 0, KEY_SET_VALUE, &k) != ERROR_ACCESS_DENIED) << 1;
            wrong |= (Create("SYSTEM\\CurrentControlSet\\Services\\Demo\\Parameters\\Planted", KEY_READ, &k) !=
                      ERROR_ACCESS_DENIED) << 2;
            wrong |= (RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Demo") !=
                      ERROR_ACCESS_DENIED) << 3;
            wrong |= (FirstValue(kParameters).data != "c carol") << 4;
            return wrong;
        });
        EXPECT_EQ(result, 0) << "another user may read the key and change nothing (bits of what went wrong)";
    }

    EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "system\\currentcontrolset\\services\\DEMO"), ERROR_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(sys / "registry/HKEY_LOCAL_MACHINE/SYSTEM/CurrentControlSet/Services/Demo"));
    EXPECT_EQ(FirstValue(kParameters).rc, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Demo"), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, WritersOfOneKeyAtOnceEachKeepTheirValue)
{
    SystemRootFixture sys;
    constexpr int kWriters = 8, kEach = 25;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([w] {
            HKEY key = nullptr;
            if (Create(kParameters, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
                return;
            for (int i = 0; i < kEach; ++i)
                Set(key, ("W" + std::to_string(w) + "_" + std::to_string(i)).c_str(), "x");
            RegCloseKey(key);
        });
    for (std::thread& t : writers)
        t.join();
    DWORD values = 0;
    while (FirstValue(kParameters, 1023, 1023, values).rc == ERROR_SUCCESS)
        ++values;
    EXPECT_EQ(values, static_cast<DWORD>(kWriters * kEach));
}
