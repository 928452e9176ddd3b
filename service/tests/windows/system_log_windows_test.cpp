// The service host's events in the Windows Event Log: -i registers the service's event source with the
// program as its message file, -u removes it, and the program's message table gives every event the
// entry's text (what the Event Viewer shows). Wine keeps no events to read back, so the texts are read
// from the program the way the Event Viewer reads them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/service_fixture.h"
#include "log/system_log_event.h"

namespace {
const char* kSourceKey = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\EventDemo";

bool MessageFile(std::string& file)
{
    char value[MAX_PATH] = "";
    DWORD size = sizeof value;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, kSourceKey, "EventMessageFile", RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr,
                     value, &size) != ERROR_SUCCESS)
        return false;
    file = value;
    return true;
}
}  // namespace

TEST(SystemLog, InstallRegistersTheEventSourceWhoseMessageTableGivesEachEventItsText)
{
    ServiceFixture svc("[Settings]\nServiceName=EventDemo\nProcCount=0\n");
    svc.Run({"-i"});
    std::string file;
    ASSERT_TRUE(MessageFile(file)) << "no event source after -i";
    DWORD type = 0;
    RegGetValueA(HKEY_LOCAL_MACHINE, kSourceKey, "EventMessageFile", RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, nullptr);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << "the type the package writes too";
    EXPECT_EQ(_stricmp(file.c_str(), (svc / "ORVNTService.exe").c_str()), 0) << file;

    HMODULE program = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(program, nullptr);
    const char* entry = "Failed to start program 'x', error code = 2, The system cannot find the file specified.";
    DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(entry)};
    for (DWORD id : SystemLogEventIds()) {
        char text[512] = "";
        const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, program, id, 0, text,
                                       sizeof text, reinterpret_cast<va_list*>(inserts));
        EXPECT_EQ(std::string(text, n), std::string(entry) + "\r\n") << "event " << id << ": the entry, then CR LF";
    }
    FreeLibrary(program);

    HANDLE source = RegisterEventSourceA(nullptr, "EventDemo");
    ASSERT_NE(source, nullptr);
    const char* strings[] = {entry};
    EXPECT_TRUE(ReportEventA(source, EVENTLOG_ERROR_TYPE, 0, 501, nullptr, 1, 0, strings, nullptr));
    DeregisterEventSource(source);

    svc.Run({"-u"});
    EXPECT_FALSE(MessageFile(file)) << "the event source is left after -u";
}

TEST(SystemLog, AServiceThatWritesNothingThereRegistersNoSourceAndItsRemovalTakesOneLeftFromBefore)
{
    ServiceFixture svc("[Settings]\nServiceName=EventDemo\nProcCount=0\nSystemLog=No\n");
    svc.Run({"-i"});
    std::string file;
    EXPECT_FALSE(MessageFile(file)) << "SystemLog=No: no event source";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSourceKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("x.exe"), 6);
    RegCloseKey(key);
    svc.Run({"-u"});
    EXPECT_FALSE(MessageFile(file)) << "a source left from before goes with the service";
}
