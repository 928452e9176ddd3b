#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/files.h"
#include "service_run/host.h"
#include "log/log.h"
#include "commands/network_logging.h"
#include "support/system_root_fixture.h"

namespace {
constexpr const char* kNetworkEntry = " - Updating ORVNTService.ini for Network Logging\r\n";
constexpr const char* kNormalEntry = " - Updating ORVNTService.ini for NON Network Logging (Normal)\r\n";

class SwitchTest : public ::testing::Test {
protected:
    SwitchTest() : m_tmp("TMPDIR", m_tmpDir.path())
    {
        SetLogPath(sys.LogPath());
        ini = sys / "ORVNTService.ini";
    }
    std::string Log() const { return FileExists(sys.LogPath()) ? sys.Log() : ""; }
    bool TempFolderEmpty() const { return std::filesystem::is_empty(m_tmpDir.path()); }
    const TempDir& TempFolder() const { return m_tmpDir; }

    SystemRootFixture sys;
    std::string ini;

private:
    TempDir m_tmpDir;
    ScopedEnv m_tmp;
};

// Runs body in a child process without root's rights, so that file permissions hold for it.
void RunUnprivileged(const std::function<void()>& body)
{
    if (geteuid() != 0) {
        body();
        return;
    }
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
}  // namespace

TEST_F(SwitchTest, FileThatAlreadyAsksForTheTargetIsNotTouched)
{
    struct Case {
        std::string content;
        LoggingTarget target;
    } cases[] = {
        {"[Process0]\r\nCommandLine = REGISTRY\r\n; was REGISTRYLOG once\r\n", LoggingTarget::Network},
        {"[Process0]\nOther=xREGISTRYLOGx\nCommandLine = REGISTRY", LoggingTarget::Network},
        {"[Process0]\nCommandLine = REGISTRY\n", LoggingTarget::Normal},
        {"\n", LoggingTarget::Normal},
    };
    for (const Case& c : cases) {
        WriteFile(ini, c.content);
        struct stat before {};
        stat(ini.c_str(), &before);
        SwitchNetworkLogging(ini, c.target);
        struct stat after {};
        stat(ini.c_str(), &after);
        EXPECT_EQ(ReadFile(ini), c.content);
        EXPECT_EQ(before.st_ino, after.st_ino);
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(SwitchTest, RewritesCommandLineLinesAndEndsEveryLineWithCrLf)
{
    struct Case {
        std::string content;
        LoggingTarget target;
        std::string rewritten;
    } cases[] = {
        {"", LoggingTarget::Normal, ""},
        {"[Process0]\nCommandLine=REGISTRY\nWorkingDir = REGISTRY", LoggingTarget::Network,
         "[Process0]\r\nCommandLine=REGISTRY\r\nWorkingDir = REGISTRY\r\n"},
        {"[Process0]\r\n   CommandLine = REGISTRY ; the engine\r\nWorkingDir=REGISTRY\r\n", LoggingTarget::Network,
         "[Process0]\r\nCommandLine = REGISTRYLOG\r\nWorkingDir=REGISTRY\r\n"},
        {"a\nb\n\nc", LoggingTarget::Network, "a\r\nb\r\n\r\nc\r\n"},
        {"x\r\r\n[P1]\r\nCommandLine = REGISTRYLOG -extra\r\n[P2]\nCommandLine = REGISTRY\n", LoggingTarget::Normal,
         "x\r\n[P1]\r\nCommandLine = REGISTRY\r\n[P2]\r\nCommandLine = REGISTRY\r\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(sys.LogPath());
        WriteFile(ini, c.content);
        const bool switched = SwitchNetworkLogging(ini, c.target);
        EXPECT_EQ(ReadFile(ini), c.rewritten);
        const std::vector<std::string> entries = SplitLines(Log());
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(entries[0].substr(19) + "\r\n", c.target == LoggingTarget::Network ? kNetworkEntry : kNormalEntry);
        // A file whose engine line is spelt otherwise is rewritten, but nothing in it switched: said so.
        const char* from = c.target == LoggingTarget::Network ? "CommandLine = REGISTRY" : "CommandLine = REGISTRYLOG";
        const bool matched = c.content.find(from) != std::string::npos;
        EXPECT_EQ(switched, matched) << c.content;
        EXPECT_EQ(entries.size(), matched ? 1u : 2u) << Log();
        if (!matched && entries.size() == 2)
            EXPECT_EQ(entries[1].substr(19), " - No line of '" + ini + "' reads '" + from +
                                                 "': no command line was switched, and the engine's logging stays as it was");
    }
    EXPECT_TRUE(TempFolderEmpty()) << "the temporary copy is always removed";
}

TEST_F(SwitchTest, LongLinesAreTakenWhole)
{
    std::string longLine = std::string(70000, 'k') + "CommandLine = REGISTRY";
    WriteFile(ini, longLine + "\n");
    SwitchNetworkLogging(ini, LoggingTarget::Network);
    EXPECT_EQ(ReadFile(ini), "CommandLine = REGISTRYLOG\r\n");
}

TEST_F(SwitchTest, KeepsTheFilesModeSinceItMayHoldThePassword)
{
    WriteFile(ini, "[Settings]\nAccountPassword=secret\n[Process0]\nCommandLine = REGISTRY\n");
    chmod(ini.c_str(), 0640);
    SwitchNetworkLogging(ini, LoggingTarget::Network);
    struct stat st {};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(ReadFile(ini).find("REGISTRYLOG"), std::string::npos);
}

TEST_F(SwitchTest, MissingFileGivesTheUpdateEntryAndTheCopyFailure)
{
    SwitchNetworkLogging(ini, LoggingTarget::Network);
    std::vector<std::string> lines = SplitLines(Log());
    ASSERT_EQ(lines.size(), 2u) << Log();
    EXPECT_EQ(lines[0].substr(19) + "\r\n", kNetworkEntry);
    std::string prefix = " - An error occured trying to change service file '" + ini + "' to '" + TempFolder().path() +
                         "/ORVNTService.ini.";
    EXPECT_EQ(lines[1].substr(19, prefix.size()), prefix);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 11), "' - code: 2");
    EXPECT_FALSE(FileExists(ini));
    EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(SwitchTest, RewriteThatCannotCompleteLeavesTheFileAsItWas)
{
    std::string folder = sys / "locked";
    std::filesystem::create_directory(folder);
    std::string lockedIni = folder + "/ORVNTService.ini";
    const std::string content = "[Process0]\nCommandLine = REGISTRY\n";
    WriteFile(lockedIni, content);
    chmod(lockedIni.c_str(), 0644);
    chmod(folder.c_str(), 0555);
    chmod(sys.root().path().c_str(), 0777);
    chmod(TempFolder().path().c_str(), 01777);
    RunUnprivileged([&] { SwitchNetworkLogging(lockedIni, LoggingTarget::Network); });
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(ReadFile(lockedIni), content);
    EXPECT_EQ(std::filesystem::directory_iterator(folder)->path(), lockedIni) << "no half-written file is left";
    EXPECT_NE(Log().find("An error occured trying to rewrite service file '" + lockedIni + "', which is unchanged"),
              std::string::npos)
        << Log();
    EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(SwitchTest, LinkPlantedAtTheFixedTemporaryNameIsNotFollowed)
{
    std::string victim = sys / "victim.txt";
    WriteFile(victim, "precious\n");
    std::string planted = TempFolder() / "ORVNTService.ini";
    ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
    WriteFile(ini, "[Process0]\nCommandLine = REGISTRY\n");
    SwitchNetworkLogging(ini, LoggingTarget::Network);
    EXPECT_EQ(ReadFile(victim), "precious\n");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    EXPECT_EQ(ReadFile(ini), "[Process0]\r\nCommandLine = REGISTRYLOG\r\n");
}

TEST_F(SwitchTest, ALinkedFileGetsTheNewContentKeepsItsOwnerAndLosesSetIdBits)
{
    std::string folder = sys / "elsewhere";
    std::filesystem::create_directory(folder);
    std::string real = folder + "/real.ini";
    WriteFile(real, "[Process0]\nCommandLine = REGISTRY\n");
    chmod(real.c_str(), 06755);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(real.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(symlink(real.c_str(), ini.c_str()), 0);
    SwitchNetworkLogging(ini, LoggingTarget::Network);
    EXPECT_TRUE(std::filesystem::is_symlink(ini)) << "the link stays";
    EXPECT_EQ(ReadFile(real), "[Process0]\r\nCommandLine = REGISTRYLOG\r\n");
    struct stat st {};
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u) << "no set-id bits on the new file";
    if (geteuid() == 0) {
        EXPECT_EQ(st.st_uid, 65534u);
    }
    EXPECT_EQ(std::filesystem::directory_iterator(folder)->path(), real) << "nothing else is left there";
}

TEST_F(SwitchTest, AnIniThatIsNotARegularFileIsRefusedWithoutWaiting)
{
    ASSERT_EQ(mkfifo(ini.c_str(), 0644), 0);
    SwitchNetworkLogging(ini, LoggingTarget::Network);  // a FIFO would block a plain open for ever
    EXPECT_NE(Log().find("An error occured trying to change service file '" + ini + "'"), std::string::npos) << Log();
    EXPECT_TRUE(TempFolderEmpty());
}
