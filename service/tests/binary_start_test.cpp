// The real program run from a console: with nothing to act on, it writes nothing and ends at once.
#include <gtest/gtest.h>

#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

TEST(ServiceBinaryFromConsole, WritesNothingAndEndsWhenNotStartedByTheServiceManager)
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
    for (const auto& args : runs) {
        EXPECT_EQ(RunProgram(exe, args, root.path()), 0);
        EXPECT_FALSE(FileExists(root / "ORVNTService.log")) << "after a run with " << args.size() << " arguments";
    }
}
