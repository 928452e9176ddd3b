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
