// The real program run from a console: with nothing to act on it ends at once, and words that are no
// command are logged as such.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

TEST(ServiceBinaryFromConsole, EndsAtOnceAndLogsWordsThatAreNoCommand)
{
    TempDir root;
    ScopedEnv env("ORVNT_ROOT", root.path());
    std::string exe = root / "ORVNTService";
    CopyExecutable(ORVNT_SERVICE_BINARY, exe);
    WriteFile(root / "ORVNTService.ini", "[Settings]\nServiceName=Demo\nProcCount=2\nCheckProcess=1\n"
                                         "[Process0]\nCommandLine=/bin/sleep 30\nRestart=Y\n");
    const std::vector<std::vector<std::string>> runs = {
        {}, {"-x"}, {"-k"}, {"-r"}, {"/i"}, {"-install"}, {"-b", "2", "x"}, {"-k", "a", "b"},
    };
    size_t entries = 0;
    for (const auto& args : runs) {
        EXPECT_EQ(RunProgram(exe, args, root.path()), args.empty() ? 0 : 2) << "not a command";
        entries += !args.empty();
        const std::string log = FileExists(root / "ORVNTService.log") ? ReadFile(root / "ORVNTService.log") : "";
        EXPECT_EQ(SplitLines(log).size(), entries) << log;
        if (!args.empty()) {
            EXPECT_NE(log.find("'" + args[0]), std::string::npos) << log;
        }
    }
    EXPECT_NE(ReadFile(root / "ORVNTService.log").find(" - '-b 2 x' is not a command; nothing is done."), std::string::npos);
}
