// Names in the INI file that nothing reads are told, with the nearest name that is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/ini_check.h"
#include "settings/ini_snapshot.h"
#include "support/files.h"
#include "support/host_fixture.h"
#include "support/run_program.h"
#include "support/service_fixture.h"

TEST(IniCheck, MisspeltKeysAndStraySectionsAreNamedWithTheNearestKnownName)
{
    HostFixture host("[Settings]\nProcCount=0\n");
    host.SetIni("[Settings]\nServiceName=Demo\nprocCount=3\nCheckProcesses=5\nFavouriteColour=blue\n"
                "[Process0]\nCommandLnie=sleep 1\nrestart=Yes\nRestrat=Yes\n"
                "[Process1]\nCommandLine=sleep 1\nHealthCheck=tcp:80\nHelathRetries=2\n"
                "[Proces1]\nCommandLine=x\n"
                "[Process7]\nCommandLine=y\n"
                "[Engine]\nCommandLine=z\n");
    const std::string file = host.IniPath();
    EXPECT_EQ(UnreadNames(IniSnapshot::Take(file), 3, true),
              (std::vector<std::string>{
                  "Key CheckProcesses in [Settings] of '" + file + "' is not one the service host reads (did you mean CheckProcess?)",
                  "Key FavouriteColour in [Settings] of '" + file + "' is not one the service host reads",
                  "Key CommandLnie in [Process0] of '" + file + "' is not one the service host reads (did you mean CommandLine?)",
                  "Key Restrat in [Process0] of '" + file + "' is not one the service host reads (did you mean Restart?)",
                  "Key HelathRetries in [Process1] of '" + file + "' is not one the service host reads (did you mean HealthRetries?)",
                  "Section [Proces1] of '" + file + "' is neither [Settings] nor a [ProcessN]: nothing reads it (did you mean [Process1]?)",
                  "Section [Process7] of '" + file + "' is past ProcCount (3): nothing reads it",
                  "Section [Engine] of '" + file + "' is neither [Settings] nor a [ProcessN]: nothing reads it",
                  "Process 0 has no CommandLine in '" + file + "': it is not started",
                  "Process 2 has no CommandLine in '" + file + "': it is not started",
              }));
    EXPECT_EQ(UnreadNames(IniSnapshot::Take(file), 3, false).size(), 8u) << "the start tells the slots itself";
}

TEST(IniCheck, InstallTellsThemAndAStartedSlotWithoutACommandLineSaysSo)
{
    ServiceFixture svc("[Settings]\nServiceName=Typo\nProcCount=2\nCheckProcess=0\n"
                       "[Process0]\nCommandLnie=$STANDIN(0)\nPauseStart=0\n"
                       "[Process1]\nCommandLine=$STANDIN(1)\nPauseStart=0\n");
    EXPECT_EQ(svc.Run({"-i"}), 0);
    svc.Run({"-r", "Typo"});
    ASSERT_TRUE(svc.WaitForStarts(1));
    svc.Run({"-k", "Typo"});
    svc.Run({"-u"});
    const std::vector<std::string> m = svc.NewMessages();
    const std::string ini = svc / "ORVNTService.ini";
    auto count = [&](const std::string& entry) { return std::count(m.begin(), m.end(), entry); };
    EXPECT_EQ(count("Key CommandLnie in [Process0] of '" + ini + "' is not one the service host reads (did you mean CommandLine?)"), 2)
        << "at -i and at the start\n" << ::testing::PrintToString(m);
    EXPECT_EQ(count("Process 0 has no CommandLine in '" + ini + "': it is not started"), 2) << ::testing::PrintToString(m);
    for (const std::string& entry : m)
        EXPECT_EQ(entry.find("Failed to start program ''"), std::string::npos) << entry;
}
