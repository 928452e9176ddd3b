// The engine's App Paths value as Windows stores it: typed, with or without its terminating NUL, in
// the 32-bit view, the 64-bit view, or both.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "settings/engine_path.h"
#include "support/temp_dir.h"
#include "service_run/host.h"
#include "log/log.h"

namespace {
void RemoveBothViews();

struct AppPathsValue {
    REGSAM view;
    DWORD type;
    std::string bytes;
};

void Write(const AppPathsValue& v)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kEngineAppPathsKey, 0, nullptr, 0, KEY_SET_VALUE | v.view, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, v.type, reinterpret_cast<const BYTE*>(v.bytes.data()),
                             static_cast<DWORD>(v.bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Whether this system keeps the key apart in the two views (Wine shares it between them).
bool ViewsAreSeparate()
{
    RemoveBothViews();
    Write({KEY_WOW64_32KEY, REG_SZ, "32"});
    HKEY key = nullptr;
    const bool separate =
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEngineAppPathsKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS;
    if (key != nullptr)
        RegCloseKey(key);
    RemoveBothViews();
    return separate;
}

void RemoveBothViews()
{
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kEngineAppPathsKey, KEY_WOW64_32KEY, 0);
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kEngineAppPathsKey, KEY_WOW64_64KEY, 0);
}
}  // namespace

TEST(EnginePath, TheAppPathsValueIsReadToItsLengthOnlyAsTextAndFirstFromThe32BitView)
{
    TempDir dir;
    SetLogPath(dir / "ORVNTService.log");
    const std::string longPath = "C:\\" + std::string(1019, 'x');  // 1,022 bytes: room left for a NUL
    const std::string tooLong = longPath + "x";
    struct Case {
        bool needsSeparateViews;
        const char* what;
        std::vector<AppPathsValue> values;
        std::string folder;
    } cases[] = {
        {false, "a string without its NUL", {{KEY_WOW64_64KEY, REG_SZ, "C:\\Engine"}}, "C:\\Engine"},
        {false, "1,022 bytes without a NUL", {{KEY_WOW64_64KEY, REG_SZ, longPath}}, longPath},
        {false, "1,023 bytes without a NUL: no room for one", {{KEY_WOW64_64KEY, REG_SZ, tooLong}}, kDefaultEngineFolder},
        {false, "a string with its NUL", {{KEY_WOW64_64KEY, REG_SZ, std::string("C:\\Engine\0", 10)}}, "C:\\Engine"},
        {false, "not a string", {{KEY_WOW64_64KEY, REG_BINARY, std::string("C:\\Engine\0", 10)}}, kDefaultEngineFolder},
        {false, "only in the 32-bit view", {{KEY_WOW64_32KEY, REG_SZ, "C:\\Engine32"}}, "C:\\Engine32"},
        {true, "in both views", {{KEY_WOW64_64KEY, REG_SZ, "C:\\Engine64"}, {KEY_WOW64_32KEY, REG_SZ, "C:\\Engine32"}},
         "C:\\Engine32"},
        {true, "not a string in the 32-bit view",
         {{KEY_WOW64_64KEY, REG_SZ, "C:\\Engine64"}, {KEY_WOW64_32KEY, REG_BINARY, "C:\\Engine32"}},
         "C:\\Engine64"},
    };
    const bool separate = ViewsAreSeparate();
    for (const Case& c : cases) {
        if (c.needsSeparateViews && !separate)
            continue;
        RemoveBothViews();
        for (const AppPathsValue& v : c.values)
            Write(v);
        for (int again = 0; again < 3; ++again)  // the same answer every time: nothing read past the value
            EXPECT_EQ(GetEnginePath(EnginePathMode::Folder), c.folder) << c.what;
    }
    RemoveBothViews();
    if (!separate)
        std::printf("The engine's App Paths key is one key in both registry views here; the view order went untried.\n");
}
