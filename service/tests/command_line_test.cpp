#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "commands/command_line.h"

namespace {
using A = CommandAction;

Command Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "ORVNTService");
    return ParseCommandLine(static_cast<int>(args.size()), args.data());
}
}  // namespace

TEST(CommandLine, EveryRowDecidesByArgumentCountAndWholeOption)
{
    struct Case {
        std::vector<const char*> args;
        A action;
    } cases[] = {
        {{}, A::ServiceStart},
        {{"-n"}, A::NormalLogging},
        {{"-N"}, A::NormalLogging},
        {{"-l"}, A::NetworkLogging},
        {{"-L"}, A::NetworkLogging},
        {{"-u"}, A::Remove},
        {{"-i"}, A::Install},
        {{"-I"}, A::Install},
        {{"-b"}, A::RestartService},
        {{"-B"}, A::RestartService},
        {{"/i"}, A::ServiceStart},
        {{"-install"}, A::ServiceStart},
        {{"-x"}, A::ServiceStart},
        {{"-k"}, A::ServiceStart},
        {{"-r"}, A::ServiceStart},
        {{""}, A::ServiceStart},
        {{"-n", "x"}, A::ServiceStart},
        {{"-i", "x"}, A::ServiceStart},
        {{"-b", "2"}, A::Bounce},
        {{"-b", "2", "x"}, A::ServiceStart},
        {{"-k", "Svc"}, A::Kill},
        {{"-K", "Svc"}, A::Kill},
        {{"-k", "Svc", "more"}, A::ServiceStart},
        {{"-r", "Svc"}, A::Run},
        {{"-R", "Svc", "a", "b"}, A::Run},
        {{"-x", "y", "z"}, A::ServiceStart},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* a : c.args)
            shown += std::string("'") + a + "' ";
        EXPECT_EQ(Parse(c.args).action, c.action) << shown;
    }
}

TEST(CommandLine, BounceTakesOnlyAWholeNumber)
{
    // Numbers outside 0 to 127 are refused when carried out, with the entries they always had.
    for (const auto& [arg, number] :
         std::vector<std::pair<const char*, int>>{{"2", 2}, {"0", 0}, {"127", 127}, {"007", 7}, {"-1", -1}, {"128", 128}, {"+3", 3}}) {
        Command cmd = Parse({"-b", arg});
        EXPECT_EQ(cmd.action, A::Bounce) << arg;
        EXPECT_EQ(cmd.number, number) << arg;
    }
    for (const char* arg : {"x", "2abc", " 7", "", "1e2", "9999999999", "-", "3\x1b"}) {
        Command cmd = Parse({"-b", arg});
        EXPECT_EQ(cmd.action, A::Usage) << arg;
        std::string shown = arg;
        for (char& c : shown)
            c = static_cast<unsigned char>(c) < 0x20 ? '?' : c;
        EXPECT_EQ(cmd.problem, "-b takes a process number from 0 to 126, or 127 for every process, not '" + shown +
                                   "'; nothing is bounced");
    }
}

TEST(CommandLine, HelpAndVersionInEveryForm)
{
    for (const char* arg : {"--help", "-h", "/?", "--HELP", "-H"})
        EXPECT_EQ(Parse({arg}).action, A::Help) << arg;
    EXPECT_EQ(Parse({"--version"}).action, A::Version);
    EXPECT_EQ(Parse({"--help", "x"}).action, A::ServiceStart) << "with more words it is no command";
}

TEST(CommandLine, KillAndRunTakeTheNamedServiceAndRunPassesTheRest)
{
    Command kill = Parse({"-k", "Other Service"});
    EXPECT_EQ(kill.name, "Other Service");

    Command runAlone = Parse({"-r", "Svc"});
    EXPECT_EQ(runAlone.name, "Svc");
    EXPECT_TRUE(runAlone.args.empty());

    Command runWithArgs = Parse({"-r", "Svc", "one", "two words"});
    EXPECT_EQ(runWithArgs.name, "Svc");
    EXPECT_EQ(runWithArgs.args, (std::vector<std::string>{"one", "two words"}));
}

TEST(CommandLine, StatusTakesJsonAfterTheNameOrAlone)
{
    Command alone = Parse({"-s", "--json"});
    EXPECT_EQ(alone.action, A::Status);
    EXPECT_TRUE(alone.json);
    EXPECT_FALSE(alone.nameGiven);
    Command named = Parse({"-s", "Demo", "--JSON"});
    EXPECT_TRUE(named.json);
    EXPECT_EQ(named.name, "Demo");
    EXPECT_EQ(Parse({"-s", "Demo", "x"}).action, A::ServiceStart);
}
