// The real program switching its engine's logging: the INI file beside it is rewritten in place.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/service_fixture.h"

TEST(LoggingSwitch, RewritesTheIniFileBesideTheProgramAndOnlyWhenNeeded)
{
    ServiceFixture svc("[Settings]\nServiceName=Switch\nProcCount=1\n[Process0]\nCommandLine = REGISTRY\nPauseStart=0\n");
    svc.Run({"-l"});
    EXPECT_EQ(ReadFile(svc / "ORVNTService.ini"),
              "[Settings]\r\nServiceName=Switch\r\nProcCount=1\r\n[Process0]\r\nCommandLine = REGISTRYLOG\r\n"
              "PauseStart=0\r\n");
    svc.Run({"-l"});
    EXPECT_EQ(svc.NewMessages(), std::vector<std::string>{"Updating ORVNTService.ini for Network Logging"})
        << "a file that asks for it already is left alone";
    svc.Run({"-n"});
    EXPECT_EQ(ReadFile(svc / "ORVNTService.ini"),
              "[Settings]\r\nServiceName=Switch\r\nProcCount=1\r\n[Process0]\r\nCommandLine = REGISTRY\r\n"
              "PauseStart=0\r\n");
    EXPECT_EQ(svc.NewMessages(), std::vector<std::string>{"Updating ORVNTService.ini for NON Network Logging (Normal)"});
}

TEST(LoggingSwitch, TheEngineNamedInAppPathsRunsInItsFolderAndGetsTheSwitchAtItsNextStart)
{
    ServiceFixture svc("[Settings]\nServiceName=Engine\nProcCount=1\nCheckProcess=0\n"
                       "[Process0]\nCommandLine = REGISTRY\nWorkingDir=REGISTRY\nPauseStart=0\nPauseEnd=500\n");
    svc.InstallEngine();
    svc.Run({"-i"});
    svc.Run({"-r", "Engine"});
    ASSERT_TRUE(svc.WaitForStarts(1));
    EXPECT_EQ(SplitLines(ReadFile(svc / "engine-args")), std::vector<std::string>{"-FS"})
        << "started in the folder App Paths names, with the normal switch";
    svc.Run({"-l"});
    svc.Run({"-b", "0"});
    ASSERT_TRUE(svc.WaitForStarts(2));
    EXPECT_EQ(SplitLines(ReadFile(svc / "engine-args")), (std::vector<std::string>{"-FS", "-FSL"}));
    svc.Run({"-k", "Engine"});
    EXPECT_TRUE(svc.NothingLeftRunning());
    svc.Run({"-u"});
    // The bounce is answered once the service took it, so its start may log before or after the answer.
    std::vector<std::string> messages = svc.NewMessages();
    if (messages.size() > 4 && messages[3] == "Bounced process 0.")
        std::swap(messages[3], messages[4]);
    EXPECT_EQ(messages,
              (std::vector<std::string>{"Service Engine installed", "Ran service Engine.",
                                        "Updating ORVNTService.ini for Network Logging", "Set Network Logging",
                                        "Bounced process 0.", "Killed service Engine.", "Service Engine removed"}));
}

namespace {
// UTF-16 LE with its byte order mark, as Notepad's "Unicode" and PowerShell 5 write it.
std::string Utf16LeFile(const std::u16string& text)
{
    std::string bytes("\xFF\xFE", 2);
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

bool AnyStartsWith(const std::vector<std::string>& messages, const std::string& prefix, const std::string& suffix)
{
    for (const std::string& m : messages)
        if (m.rfind(prefix, 0) == 0 && m.size() >= suffix.size() && m.compare(m.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    return false;
}
}  // namespace

TEST(LoggingSwitch, AFileWithAByteOrderMarkOrInUtf16KeepsItsEncodingOrIsLeftAsItIs)
{
    ServiceFixture svc("[Settings]\nServiceName=Switch\nProcCount=1\n[Process0]\nCommandLine = REGISTRY\n");
    const std::string iniPath = svc / "ORVNTService.ini";
    const std::string bom = "\xEF\xBB\xBF";
    WriteFile(iniPath, bom + "[Settings]\r\nServiceName=Switch\r\n[Process0]\r\nCommandLine = REGISTRY\r\n");
    svc.Run({"-l"});
    EXPECT_EQ(ReadFile(iniPath), bom + "[Settings]\r\nServiceName=Switch\r\n[Process0]\r\nCommandLine = REGISTRYLOG\r\n");
    svc.Run({"-n"});
    EXPECT_EQ(ReadFile(iniPath), bom + "[Settings]\r\nServiceName=Switch\r\n[Process0]\r\nCommandLine = REGISTRY\r\n");
    EXPECT_EQ(svc.NewMessages(), (std::vector<std::string>{"Updating ORVNTService.ini for Network Logging",
                                                           "Updating ORVNTService.ini for NON Network Logging (Normal)"}));

    const std::u16string normal = u"[Settings]\r\nServiceName=Switch\r\n; Grüße \U0001D11E\r\n[Process0]\r\nCommandLine = REGISTRY\r\n";
    const std::u16string network = u"[Settings]\r\nServiceName=Switch\r\n; Grüße \U0001D11E\r\n[Process0]\r\nCommandLine = REGISTRYLOG\r\n";
    WriteFile(iniPath, Utf16LeFile(normal));
    svc.Run({"-l"});
#if defined(_WIN32)
    EXPECT_EQ(ReadFile(iniPath), Utf16LeFile(network));
    svc.Run({"-n"});
    EXPECT_EQ(ReadFile(iniPath), Utf16LeFile(normal));
    EXPECT_EQ(svc.NewMessages(), (std::vector<std::string>{"Updating ORVNTService.ini for Network Logging",
                                                           "Updating ORVNTService.ini for NON Network Logging (Normal)"}));
#else
    EXPECT_EQ(ReadFile(iniPath), Utf16LeFile(normal)) << "never damaged";
    const std::vector<std::string> messages = svc.NewMessages();
    EXPECT_TRUE(AnyStartsWith(messages, "The INI file '", "' is UTF-16 LE, which this build does not read: every setting "
                                                          "has its default. Save it as UTF-8."));
    EXPECT_TRUE(AnyStartsWith(messages, "The INI file '", "' is UTF-16 LE, which cannot be rewritten here; it is unchanged"));
#endif
    // Damaged UTF-16 (a lone surrogate) is never rewritten.
    const std::string damaged = Utf16LeFile(u"[Process0]\r\nCommandLine = REGISTRY\r\n") + std::string("\x00\xD8", 2);
    WriteFile(iniPath, damaged);
    svc.Run({"-l"});
    EXPECT_EQ(ReadFile(iniPath), damaged);
}
