#include <gtest/gtest.h>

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

TEST(CommandLine, BounceNumberIsReadLikeANumericIniValue)
{
    struct Case {
        const char* arg;
        std::int32_t number;
    } cases[] = {{"2", 2}, {"x", 0}, {"2abc", 2}, {"-1", -1}, {"128", 128}, {" 7", 7}, {"+3", 3}};
    for (const Case& c : cases) {
        Command cmd = Parse({"-b", c.arg});
        EXPECT_EQ(cmd.action, A::Bounce);
        EXPECT_EQ(cmd.number, c.number) << c.arg;
    }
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
