// What a service and its programs are given to run in: the service manager's environment and file
// creation mask, never those of whoever ran the start; a slot's own Environment on top.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "settings/slot_environment.h"
#include "support/files.h"
#include "support/scoped_user.h"
#include "support/service_fixture.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {
// A slot that writes its environment and umask beside the log, then waits to be ended.
std::string ReportingIni(const std::string& extraSettings, const std::string& slotKeys)
{
    return "[Settings]\nServiceName=Env\nProcCount=1\nCheckProcess=0\n" + extraSettings +
           "[Process0]\nCommandLine=/bin/sh -c \"env > $ROOT/out/env.part; umask > $ROOT/out/umask; "
           "mv $ROOT/out/env.part $ROOT/out/env; exec sleep 600\"\nPauseStart=0\nPauseEnd=0\n" +
           slotKeys;
}

std::map<std::string, std::string> Variables(const std::string& text)
{
    std::map<std::string, std::string> vars;
    for (const std::string& line : SplitLines(text)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            vars[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return vars;
}

// Mode bits the caller would hand on: everything writable by everyone.
class CallerUmask {
public:
    explicit CallerUmask(mode_t mask) : m_old(umask(mask)) {}
    ~CallerUmask() { umask(m_old); }

private:
    mode_t m_old;
};

struct Reported {
    std::map<std::string, std::string> env;
    std::string umask;
};

// The report's folder, writable by owner alone (the service's account, or root).
Reported RunAndRead(ServiceFixture& svc, uid_t owner = 0)
{
    Reported r;
    mkdir((svc / "out").c_str(), 0700);
    if (chown((svc / "out").c_str(), owner, static_cast<gid_t>(-1)) != 0)
        return r;
    svc.Run({"-i"});
    svc.Run({"-r", "Env"});
    if (!WaitUntil([&] { return FileExists(svc / "out/env"); }))
        return r;
    r.env = Variables(ReadFile(svc / "out/env"));
    r.umask = ReadFile(svc / "out/umask");
    r.umask.erase(r.umask.find_last_not_of("\r\n") + 1);
    svc.Run({"-k", "Env"});
    svc.Run({"-u"});
    return r;
}
}  // namespace

TEST(ServiceEnvironment, TheCallersVariablesAndUmaskNeverReachTheProgramsOfRootsService)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to install a service of the system";
    ScopedEnv token("DEPLOY_TOKEN", "s3cret");
    ScopedEnv home("HOME", "/home/caller");
    ScopedEnv path("PATH", std::string("/home/caller/bin:") + (getenv("PATH") ? getenv("PATH") : ""));
    CallerUmask open(0);
    ServiceFixture svc(ReportingIni("", ""));
    const Reported r = RunAndRead(svc);
    ASSERT_FALSE(r.env.empty()) << ReadFile(svc / "ORVNTService.log");
    EXPECT_EQ(r.env.count("DEPLOY_TOKEN"), 0u);
    EXPECT_EQ(r.env.at("PATH"), "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin");
    const passwd* root = getpwuid(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(r.env.at("HOME"), root->pw_dir);
    EXPECT_EQ(r.env.at("USER"), "root");
    EXPECT_EQ(r.env.at("LOGNAME"), "root");
    EXPECT_EQ(r.env.at("SHELL"), root->pw_shell);
    EXPECT_EQ(r.umask, "0022");
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(ServiceEnvironment, UMaskAndASlotsEnvironmentAreTheIniFilesToSet)
{
    ScopedEnv kept("KEPT_BY_DEFAULT", "no");
    ServiceFixture svc(ReportingIni("UMask=027\n", "Environment=GREETING=\"hello world\" QUOTE=\\\"x\\\" -HOME EMPTY=\n"));
    const Reported r = RunAndRead(svc);
    ASSERT_FALSE(r.env.empty()) << ReadFile(svc / "ORVNTService.log");
    EXPECT_EQ(r.env.at("GREETING"), "hello world");
    EXPECT_EQ(r.env.at("QUOTE"), "\"x\"");
    EXPECT_EQ(r.env.at("EMPTY"), "");
    EXPECT_EQ(r.env.count("HOME"), 0u);
    EXPECT_EQ(r.env.count("KEPT_BY_DEFAULT"), 0u);
    EXPECT_EQ(r.umask, "0027");
}

TEST(ServiceEnvironment, AMalformedEnvironmentOrUMaskIsAnEntryNotAGuess)
{
    ServiceFixture svc(ReportingIni("UMask=0o22\n", "Environment=GOOD=1 2BAD=x\n"));
    svc.Run({"-i"});
    svc.Run({"-r", "Env"});
    const std::string expected =
        "The Environment of process 0 is not understood ('2BAD' is not a variable's name); the process is not started";
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(svc / "ORVNTService.log").find(expected) != std::string::npos; }))
        << ReadFile(svc / "ORVNTService.log");
    EXPECT_NE(ReadFile(svc / "ORVNTService.log").find("UMask '0o22' is not an octal mask from 0 to 777"),
              std::string::npos);
    EXPECT_FALSE(FileExists(svc / "out/env"));
    svc.Run({"-k", "Env"});
    svc.Run({"-u"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(ServiceEnvironment, AnAccountsServiceGetsTheAccountsHomeAndTheSystemsRoot)
{
    ScopedUser account;
    if (!account.Valid())
        GTEST_SKIP() << "needs root to make a user and run a service under it";
    ScopedEnv callersHome("HOME", "/root");
    ServiceFixture svc(ReportingIni("AccountUsername=" + account.Name() + "\n", ""));
    const passwd* pw = getpwuid(account.Uid());
    ASSERT_NE(pw, nullptr);
    const std::string home = pw->pw_dir;
    const Reported r = RunAndRead(svc, account.Uid());
    ASSERT_FALSE(r.env.empty()) << ReadFile(svc / "ORVNTService.log");
    EXPECT_EQ(r.env.at("HOME"), home);
    EXPECT_EQ(r.env.at("USER"), account.Name());
    std::string root = svc / "";
    root.pop_back();
    EXPECT_EQ(r.env.at("ORVNT_ROOT"), root);
    EXPECT_TRUE(svc.NothingLeftRunning());
}

// The engine's App Paths entry is the system's, whoever the service runs as: an account's service finds
// the engine that root registered.
TEST(ServiceEnvironment, AnAccountsServiceFindsTheEngineThroughTheSystemsAppPaths)
{
    ScopedUser account;
    if (!account.Valid())
        GTEST_SKIP() << "needs root to make a user and run a service under it";
    ScopedEnv callersHome("HOME", "/root");
    ServiceFixture svc("[Settings]\nServiceName=Env\nProcCount=1\nCheckProcess=0\nAccountUsername=" +
                       account.Name() + "\n[Process0]\nCommandLine=REGISTRY\nWorkingDir=REGISTRY\nPauseStart=0\nPauseEnd=0\n");
    svc.InstallEngine();
    WriteFile(svc / "events", "");
    chmod((svc / "events").c_str(), 0666);  // where the stand-in engine, as the account, notes its start
    svc.Run({"-i"});
    svc.Run({"-r", "Env"});
    EXPECT_TRUE(svc.WaitForStarts(1)) << ReadFile(svc / "ORVNTService.log");
    EXPECT_EQ(ReadFile(svc / "ORVNTService.log").find("Failed to start program"), std::string::npos)
        << ReadFile(svc / "ORVNTService.log");
    svc.Run({"-k", "Env"});
    svc.Run({"-u"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(SlotEnvironment, ParsesEntriesAndRefusesWhatItWouldHaveToGuess)
{
    struct Case {
        const char* text;
        bool ok;
        const char* result;  // name=value or -name, one per change, blank-separated; or the error
    } cases[] = {
        {"", true, ""},
        {"A=1 B=2", true, "A=1 B=2"},
        {"  A=\"x y\"\tB=", true, "A=x y B="},
        {"A=a\\ b C=\"q\\\"q\"", true, "A=a b C=q\"q"},
        {"PATH=/x:/y -HOME", true, "PATH=/x:/y -HOME"},
        {"A=\"open", false, "a double quote is not closed"},
        {"A=x\\", false, "it ends in a backslash"},
        {"NOVALUE", false, "'NOVALUE' has no '=' and no value"},
        {"=x", false, "'' is not a variable's name"},
        {"1A=x", false, "'1A' is not a variable's name"},
        {"-A=x", false, "'-A' removes a variable and cannot set it"},
        {"A-B=x", false, "'A-B' is not a variable's name"},
    };
    for (const Case& c : cases) {
        std::vector<EnvironmentChange> changes;
        std::string error;
        EXPECT_EQ(ParseEnvironmentKey(c.text, changes, error), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(error, c.result) << c.text;
            continue;
        }
        std::string shown;
        for (const EnvironmentChange& ch : changes)
            shown += (shown.empty() ? "" : " ") + (ch.remove ? "-" + ch.name : ch.name + "=" + ch.value);
        EXPECT_EQ(shown, c.result) << c.text;
    }
}
