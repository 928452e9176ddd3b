// Every command's exit status for its result, help and version, and the entries a command writes to
// the terminal it was typed at.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/service_fixture.h"
#include "support/wait_until.h"

namespace {
struct Step {
    std::vector<std::string> args;
    int status;
};
}  // namespace

TEST(CommandStatus, EachCommandExitsWithItsResult)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=3\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\nPauseEnd=100\n");
    const Step steps[] = {
        {{"-i"}, 0},           {{"-i"}, 1},             // installed, then already there
        {{"-r", "Demo"}, 0},   {{"-r", "Nobody"}, 1},   //
        {{"-b", "0"}, 0},      {{"-b", "127"}, 0},      //
        {{"-b", "5"}, 2},      {{"-b", "x"}, 2},        // no such process; not a number
        {{"-b", "128"}, 2},                             // beyond every number -b takes
        {{"-e", "0"}, 0},      {{"-e", "5"}, 2},        // held; no such process
        {{"-e", "x"}, 2},      {{"-e", "127"}, 2},      // not a number; not one slot -b could start
        {{"-s", "Demo"}, 0},   {{"-l"}, 1},             // -l: no engine line in this INI file
        {{"-k", "Demo"}, 0},   {{"-k", "Demo"}, 1},     // stopped, then not running
        {{"-e", "0"}, 1},                               // nothing runs to hold
        {{"-s", "Demo"}, 3},   {{"-x"}, 2},             //
        {{"--help"}, 0},       {{"--version"}, 0},      //
        {{"-u"}, 0},           {{"-u"}, 1},             //
    };
    for (const Step& step : steps) {
        std::string typed;
        for (const std::string& a : step.args)
            typed += a + " ";
        EXPECT_EQ(svc.Run(step.args), step.status) << typed << "\n" << ReadFile(svc / "ORVNTService.log");
    }
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(CommandStatus, HelpListsEveryCommandAndVersionIsThePackagesOnStandardOutput)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\n");
    for (const char* form : {"--help", "-h", "/?"}) {
        ProgramOutput out;
        EXPECT_EQ(svc.RunCapturing({form}, out), 0) << form;
        EXPECT_EQ(out.out, CommandHelpText()) << form;
        EXPECT_EQ(out.err, "");
    }
    for (const CommandHelp& c : kCommandTable)
        EXPECT_NE(std::string(CommandHelpText()).find(c.syntax), std::string::npos) << c.syntax;
    ProgramOutput version;
    EXPECT_EQ(svc.RunCapturing({"--version"}, version), 0);
    EXPECT_EQ(version.out, std::string("ORVNTService ") + ORVNT_VERSION + "\n");
    EXPECT_FALSE(FileExists(svc / "ORVNTService.log")) << "help and version write no entry";
}

TEST(CommandStatus, FromATerminalACommandsEntriesAlsoGoToStandardError)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=1\n");
    // script gives the command a terminal; what it prints there comes back on script's output.
    ProgramOutput typed;
    EXPECT_EQ(RunProgramCapturing(-1, "/usr/bin/script", {"-qec", svc / "ORVNTService -b x", "/dev/null"}, svc / "", typed), 2);
    EXPECT_NE(typed.out.find("-b takes a process number from 0 to 126, or 127 for every process, not 'x'; nothing is "
                             "bounced"),
              std::string::npos)
        << typed.out;
    // Not from a terminal: standard error stays empty, the log has the entry as always.
    ProgramOutput piped;
    EXPECT_EQ(svc.RunCapturing({"-b", "x"}, piped), 2);
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(SplitLines(ReadFile(svc / "ORVNTService.log")).size(), 2u);
}

TEST(CommandStatus, TheJsonStatusHasEverySlotsStateAndLastEndAndStoppedIsAnEmptyList)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=3\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\nPauseEnd=100\n"
                       "[Process1]\nCommandLine=$QUICK(1)\nPauseStart=0\nRestart=Yes\nRestartDelay=600000\n"
                       "[Process2]\nCommandLine=/nonexistent/program\nPauseStart=0\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_TRUE(svc.WaitForStarts(2));
    ProgramOutput out;
    ASSERT_TRUE(WaitUntil([&] {
        out = {};
        return svc.RunCapturing({"-s", "Demo", "--json"}, out) == 0 && out.out.find("\"lastEnd\":{") != std::string::npos;
    })) << out.out;
    const std::string& json = out.out;
    EXPECT_EQ(json.rfind("{\"service\":\"Demo\",\"state\":\"running\",\"slots\":[{\"slot\":0,\"state\":\"running\",", 0), 0u) << json;
    EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 1) << "one object, on one line";
    EXPECT_NE(json.find("{\"slot\":1,\"state\":\"ended\",\"exitCode\":3,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"pendingRestartMs\":600000,\"health\":null,\"lastEnd\":{\"how\":\"exit status 3\",\"at\":\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("{\"slot\":2,\"state\":\"start-failed\",\"exitCode\":null,\"pid\":null,\"started\":null,\"restarts\":0,"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"held\":false,\"command\":\"/nonexistent/program\"}]}"), std::string::npos) << json;
    svc.Run({"-k", "Demo"});
    ProgramOutput stopped;
    EXPECT_EQ(svc.RunCapturing({"-s", "--json"}, stopped), 3);
    EXPECT_EQ(stopped.out, "{\"service\":\"Demo\",\"state\":\"stopped\",\"slots\":[]}\n");
    svc.Run({"-u"});
}

TEST(CommandStatus, AnEmptyCommandLineShowsAsADashLikeEveryOtherEmptyField)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=2\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\n[Process1]\nPauseStart=0\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_TRUE(svc.WaitForStarts(1));
    ProgramOutput out;
    ASSERT_TRUE(WaitUntil([&] {
        out = {};
        return svc.RunCapturing({"-s"}, out) == 0 && out.out.find("\n1 start-failed") != std::string::npos;
    })) << out.out;
    EXPECT_NE(out.out.find("\n1 start-failed - - - 0 - -\n"), std::string::npos) << out.out;
    ProgramOutput json;
    EXPECT_EQ(svc.RunCapturing({"-s", "--json"}, json), 0);
    EXPECT_NE(json.out.find("\"command\":\"\"}"), std::string::npos) << "for programs, the empty string";
    svc.Run({"-k", "Demo"});
    svc.Run({"-u"});
}
