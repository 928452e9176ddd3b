// What a service's account, a real user made for each case, can do to root through the service it
// runs: its instance folder, its status, its liveness lock, its control socket, and the INI file it
// must read. Each case needs root; decoys stand in for root's own files inside the test's system root.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "support/files.h"
#include "support/processes.h"
#include "support/scoped_user.h"
#include "support/service_fixture.h"
#include "support/status_output.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "winapi/services/service_manager.h"
#include "winapi/services/service_types.h"

namespace {
std::string AccountIni(const ScopedUser& account, const std::string& command = "sleep 600")
{
    return "[Settings]\nServiceName=Demo\nAccountUsername=" + account.Name() +
           "\nProcCount=1\nCheckProcess=0\n[Process0]\nCommandLine=" + command + "\nPauseStart=0\nPauseEnd=0\n";
}

std::string InstanceDir(const ServiceFixture& svc)
{
    std::string name = ReadFile(svc / "services/demo/current");
    name.erase(name.find_last_not_of("\r\n") + 1);
    return svc / ("services/demo/" + name);
}

bool LogHas(const ServiceFixture& svc, const std::string& text)
{
    return ReadFile(svc / "ORVNTService.log").find(text) != std::string::npos;
}

uid_t OwnerOf(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

#define SKIP_UNLESS_ROOT_WITH(account)                                           \
    if (!(account).Valid())                                                      \
        GTEST_SKIP() << "needs root to make a user and run a service under it"
}  // namespace

// The account watches for its new instance folder and swaps links over the files root creates in it,
// as fast as it is told of the folder: root's decoy must stay root's however the race goes.
TEST(ServiceTrust, TheAccountCannotTakeARootFileThroughItsInstanceFolder)
{
    ScopedUser account;
    SKIP_UNLESS_ROOT_WITH(account);
    ServiceFixture svc(AccountIni(account));
    const std::string decoy = svc / "decoy";
    WriteFile(decoy, "root's secret\n");
    chmod(decoy.c_str(), 0600);
    svc.Run({"-i"});

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const std::string folder = svc / "services/demo";
    const pid_t attacker = fork();
    if (attacker == 0) {
        close(ready[0]);
        if (!account.Become())
            _exit(100);
        [&] {
            const int watch = inotify_init1(0);
            if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_ATTRIB) < 0)
                return 1;
            (void)!write(ready[1], "R", 1);
            alignas(inotify_event) char buffer[4096];
            for (;;) {
                const ssize_t n = read(watch, buffer, sizeof buffer);
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                    if (e->len == 0 || std::strncmp(e->name, "run-", 4) != 0 || std::strchr(e->name, '.'))
                        continue;
                    for (const char* file : {"args", "lock"}) {
                        const std::string target = folder + "/" + e->name + "/" + file, link = target + ".swap";
                        for (int tries = 0; tries < 200; ++tries)
                            if (symlink(decoy.c_str(), link.c_str()) == 0 && rename(link.c_str(), target.c_str()) == 0)
                                break;
                    }
                }
            }
        }();
        _exit(1);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    for (int round = 0; round < 15 && OwnerOf(decoy) == 0; ++round) {
        svc.Run({"-r", "Demo"});
        svc.Run({"-k", "Demo"});
    }
    kill(attacker, SIGKILL);
    waitpid(attacker, nullptr, 0);
    EXPECT_EQ(OwnerOf(decoy), 0u) << "root's file became the account's";
    svc.Run({"-u"});
    EXPECT_TRUE(svc.NothingLeftRunning()) << ReadFile(svc / "ORVNTService.log");
}

// A status of "stopped" that the account writes while its host runs: root still sees a service that
// runs, stops it for real, and removes nothing while its process lives.
TEST(ServiceTrust, AStatusTheAccountWritesDecidesNothingRootDoes)
{
    ScopedUser account;
    SKIP_UNLESS_ROOT_WITH(account);
    ServiceFixture svc(AccountIni(account));
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_EQ(svc.State("Demo"), SERVICE_RUNNING) << ReadFile(svc / "ORVNTService.log");
    const std::string status = InstanceDir(svc) + "/status";
    auto forge = [&] {
        return account.Run([&] {
            const std::string forged = status + ".forged";
            FILE* f = std::fopen(forged.c_str(), "w");
            return f != nullptr && std::fputs("16 1 0 0 0 0 0\n", f) >= 0 && std::fclose(f) == 0 &&
                           rename(forged.c_str(), status.c_str()) == 0
                       ? 0
                       : 1;
        });
    };
    ASSERT_EQ(forge(), 0);

    Status s = RunStatus(svc);
    EXPECT_EQ(s.exitCode, 0) << s.out << s.err;
    EXPECT_NE(s.first, "Demo stopped");
    EXPECT_EQ(s.first, "Demo running");
    EXPECT_EQ(svc.State("Demo"), SERVICE_RUNNING) << "root asks the host itself, not the file its account wrote";
    svc.Run({"-u"});
    EXPECT_TRUE(FileExists(svc / "services/demo/record")) << "removed while its process runs";
    EXPECT_NE(ServiceHostPid(), 0);

    ASSERT_EQ(forge(), 0);
    svc.Run({"-k", "Demo"});
    EXPECT_TRUE(LogHas(svc, "Killed service Demo.")) << ReadFile(svc / "ORVNTService.log");
    EXPECT_TRUE(WaitUntil([&] { return svc.NothingLeftRunning(); }));
    svc.Run({"-u"});
    EXPECT_FALSE(FileExists(svc / "services/demo"));
}

// A hold crosses from root to a service that runs as its account: root's request is read by the
// account's host, while the account, which may stop and control its own service, may not hold a process
// nor plant a request of its own, and a parameter change it sends again holds nothing.
TEST(ServiceTrust, RootHoldsAProcessOfAnAccountsServiceAndTheAccountCannot)
{
    ScopedUser account;
    SKIP_UNLESS_ROOT_WITH(account);
    std::string ini = AccountIni(account);
    ini.replace(ini.find("ProcCount=1"), 11, "ProcCount=2");
    ini += "[Process1]\nCommandLine=sleep 600\nPauseStart=0\nPauseEnd=0\n";
    ServiceFixture svc(ini);
    svc.Run({"-i"});
    const mode_t umaskBefore = umask(077);  // root's key is the account's to read whatever root's umask
    svc.Run({"-r", "Demo"});
    ASSERT_TRUE(WaitUntil([&] { return RunStatus(svc).slots.size() == 2 && RunStatus(svc).slots[1].state == "running"; }));
    EXPECT_EQ(svc.Run({"-e", "0"}), 0) << ReadFile(svc / "ORVNTService.log");
    umask(umaskBefore);
    EXPECT_TRUE(LogHas(svc, "Process 0 held by root: it stays ended until -b 0"));

    const auto asAccount = [&](const std::vector<std::string>& args) { return account.Run([&] { return svc.Run(args); }); };
    EXPECT_EQ(asAccount({"-e", "1"}), 1);
    EXPECT_TRUE(LogHas(svc, "Failed to hold process 1: the request cannot be written (only an administrator may hold a "
                            "process), error code = 5"))
        << ReadFile(svc / "ORVNTService.log");
    const std::string key = svc / "registry/HKEY_LOCAL_MACHINE/SYSTEM/CurrentControlSet/Services/Demo/Parameters";
    const int planted = account.Run([&] {
        FILE* f = std::fopen((key + ".key").c_str(), "a");
        const bool wrote = f != nullptr && std::fputs("Hold1=x forged\n", f) >= 0;
        if (f != nullptr)
            std::fclose(f);
        const bool replaced = std::rename("/dev/null", (key + ".key").c_str()) == 0;
        return wrote || replaced || mkdir((key + "/Planted").c_str(), 0755) == 0 ? 1 : 0;
    });
    EXPECT_EQ(planted, 0) << "the account changed root's key";
    EXPECT_EQ(asAccount({"-b", "0"}), 0) << "the account may still bounce its own processes";
    EXPECT_TRUE(WaitUntil([&] { return RunStatus(svc).slots.size() == 2 && RunStatus(svc).slots[0].state == "running"; }));
    const int replayed = account.Run([] {
        SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE service = OpenServiceA(manager, "Demo", SERVICE_PAUSE_CONTINUE);
        SERVICE_STATUS status{};
        const bool sent = service != nullptr && ControlService(service, SERVICE_CONTROL_PARAMCHANGE, &status);
        CloseServiceHandle(service);
        CloseServiceHandle(manager);
        return sent ? 0 : 1;
    });
    EXPECT_EQ(replayed, 0);
    EXPECT_EQ(asAccount({"-s"}), 0);
    EXPECT_EQ(RunStatus(svc).slots.at(1).state, "running") << "nothing the account did held a process";
    // Requests are carried out in turn: once root's next hold shows, whatever the replay asked is done.
    EXPECT_EQ(svc.Run({"-e", "1"}), 0);
    const Status s = RunStatus(svc);
    ASSERT_EQ(s.slots.size(), 2u) << s.out;
    EXPECT_EQ(s.slots[0].state, "running") << "a request already carried out is not carried out again";
    EXPECT_EQ(s.slots[1].state, "held");

    svc.Run({"-k", "Demo"});
    svc.Run({"-u"});
    EXPECT_FALSE(std::filesystem::exists(key)) << "the service's key goes with the service";
    EXPECT_TRUE(WaitUntil([&] { return svc.NothingLeftRunning(); }));
}

// The liveness lock lost (released by a descriptor taken from the host): while the host lives it
// still runs for root, no second host starts beside it, and root's stop reaches it. The account
// cannot take the descriptor in the first place.
TEST(ServiceTrust, AHostThatLivesRunsHoweverItsLockWasLost)
{
    ScopedUser account;
    SKIP_UNLESS_ROOT_WITH(account);
    ServiceFixture svc(AccountIni(account));
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_EQ(svc.State("Demo"), SERVICE_RUNNING);
    const pid_t host = ServiceHostPid();
    ASSERT_NE(host, 0);
    constexpr int kAliveFd = 4;

    const int taken = account.Run([&] {
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, host, 0));
        return pidfd >= 0 && syscall(SYS_pidfd_getfd, pidfd, kAliveFd, 0) >= 0 ? 0 : 1;
    });
    EXPECT_NE(taken, 0) << "the account took a descriptor from the host";

    // Root can: it releases the lock as the account would have.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, host, 0));
    ASSERT_GE(pidfd, 0);
    const int alive = static_cast<int>(syscall(SYS_pidfd_getfd, pidfd, kAliveFd, 0));
    ASSERT_GE(alive, 0);
    ASSERT_EQ(flock(alive, LOCK_UN), 0);
    close(alive);
    close(pidfd);

    EXPECT_EQ(RunStatus(svc).exitCode, 0);
    svc.Run({"-r", "Demo"});
    EXPECT_TRUE(LogHas(svc, "StartService failed, error code = 1056")) << ReadFile(svc / "ORVNTService.log");
    svc.Run({"-k", "Demo"});
    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(host); })) << "root's stop did not reach the host";
    EXPECT_TRUE(svc.NothingLeftRunning());
    svc.Run({"-u"});
}

// A socket the account plants at the control socket's name hears nothing from root; a host that does
// not answer (stopped) holds root's stop only as long as the service manager waits for an answer.
TEST(ServiceTrust, RootsControlsReachOnlyTheServiceAndNeverWaitForever)
{
    ScopedUser account;
    SKIP_UNLESS_ROOT_WITH(account);
    ServiceFixture svc(AccountIni(account));
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_EQ(svc.State("Demo"), SERVICE_RUNNING);
    const std::string socketPath = InstanceDir(svc) + "/control.sock";

    int ready[2], heard[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(heard), 0);
    const pid_t planter = fork();
    if (planter == 0) {
        close(ready[0]);
        close(heard[0]);
        if (!account.Become())
            _exit(100);
        _exit([&] {
            const std::string planted = socketPath + ".planted";
            const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", planted.c_str());
            if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
                listen(listener, 4) != 0 || rename(planted.c_str(), socketPath.c_str()) != 0)
                return 1;
            (void)!write(ready[1], "R", 1);
            const int conn = accept(listener, nullptr, nullptr);
            char request[4];
            const ssize_t n = conn < 0 ? 0 : read(conn, request, sizeof request);
            (void)!write(heard[1], n > 0 ? "H" : "-", 1);
            return 0;
        }());
    }
    close(ready[1]);
    close(heard[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    svc.Run({"-b", "0"});
    EXPECT_TRUE(LogHas(svc, "Failed to bounce process 0.")) << ReadFile(svc / "ORVNTService.log");
    ASSERT_EQ(read(heard[0], &byte, 1), 1);
    EXPECT_EQ(byte, '-') << "root sent its control to the account's socket";
    waitpid(planter, nullptr, 0);
    close(ready[0]);
    close(heard[0]);

    // The planted socket is gone with its process; the host's own cannot be reached any more either.
    // Restart the service and stop its host with SIGSTOP: the stop is given up on with 1053.
    const pid_t host = ServiceHostPid();
    ASSERT_NE(host, 0);
    kill(host, SIGKILL);
    waitpid(host, nullptr, 0);  // it came back to this test, the child subreaper
    svc.Run({"-r", "Demo"});
    ASSERT_EQ(svc.State("Demo"), SERVICE_RUNNING) << ReadFile(svc / "ORVNTService.log");
    const pid_t stopped = ServiceHostPid();
    ASSERT_NE(stopped, 0);
    kill(stopped, SIGSTOP);
    svc.Run({"-k", "Demo"});
    EXPECT_TRUE(LogHas(svc, "ControlService failed, error code = 1053")) << ReadFile(svc / "ORVNTService.log");
    kill(stopped, SIGCONT);
    svc.Run({"-k", "Demo"});
    EXPECT_TRUE(WaitUntil([&] { return svc.NothingLeftRunning(); }));
    svc.Run({"-u"});
}

// The package installs the INI file root's and private (it may hold the password): the account's
// service must still read it, or say why it cannot.
namespace {
// A file system without access lists (ramfs), mounted for one test and unmounted after.
class NoAclFileSystem {
public:
    NoAclFileSystem()
    {
        char pattern[] = "/tmp/orvnt-ramfs-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        m_at = pattern;
        m_mounted = std::system(("mount -t ramfs -o mode=0755 ramfs '" + m_at + "' 2>/dev/null").c_str()) == 0;
    }
    ~NoAclFileSystem()
    {
        if (m_mounted)
            (void)!std::system(("umount -l '" + m_at + "'").c_str());
        if (!m_at.empty())
            rmdir(m_at.c_str());
    }
    bool Mounted() const { return m_mounted; }
    const std::string& Path() const { return m_at; }

private:
    std::string m_at;
    bool m_mounted = false;
};

bool ReadableBy(const ScopedUser& user, const std::string& path)
{
    return user.Run([&] { return open(path.c_str(), O_RDONLY) >= 0 ? 0 : 1; }) == 0;
}
}  // namespace

TEST(ServiceTrust, AServiceUnderAnAccountReadsItsPrivateIniOrSaysWhyNot)
{
    ScopedUser account;
    SKIP_UNLESS_ROOT_WITH(account);
    ScopedUser other(account.Name());  // shares the account's group
    ASSERT_TRUE(other.Valid());
    {
        // Where the file system keeps access lists, the account alone gets to read the file, even though
        // its group has another member.
        ServiceFixture svc(AccountIni(account));
        chmod((svc / "ORVNTService.ini").c_str(), 0600);
        svc.Run({"-i"});
        struct stat st {};
        ASSERT_EQ(stat((svc / "ORVNTService.ini").c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, 0u);
        EXPECT_TRUE(LogHas(svc, "is now readable by user " + account.Name() + ", for the account of service Demo"))
            << ReadFile(svc / "ORVNTService.log");
        EXPECT_TRUE(ReadableBy(account, svc / "ORVNTService.ini"));
        EXPECT_FALSE(ReadableBy(other, svc / "ORVNTService.ini"));
        svc.Run({"-n"});  // a rewrite keeps the account's entry
        EXPECT_TRUE(ReadableBy(account, svc / "ORVNTService.ini"));
        EXPECT_FALSE(ReadableBy(other, svc / "ORVNTService.ini"));
        svc.Run({"-r", "Demo"});
        EXPECT_TRUE(WaitUntil([&] { return RunStatus(svc).slots.size() == 1; })) << ReadFile(svc / "ORVNTService.log");
        svc.Run({"-k", "Demo"});
        svc.Run({"-u"});
        EXPECT_TRUE(svc.NothingLeftRunning());
    }
    NoAclFileSystem noAcl;
    if (!noAcl.Mounted())
        GTEST_SKIP() << "no ramfs can be mounted here for the file system without access lists";
    ScopedEnv tmp("TMPDIR", noAcl.Path());
    ScopedUser alone;
    ASSERT_TRUE(alone.Valid());
    {
        // Without access lists, the account's own group: only where the group is the account's alone.
        ServiceFixture svc(AccountIni(alone));
        chmod((svc / "ORVNTService.ini").c_str(), 0600);
        svc.Run({"-i"});
        struct stat st {};
        ASSERT_EQ(stat((svc / "ORVNTService.ini").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        EXPECT_EQ(st.st_gid, alone.Gid());
        EXPECT_TRUE(LogHas(svc, "is now readable by group " + alone.Name() + ", for the account of service Demo"))
            << ReadFile(svc / "ORVNTService.log");
        svc.Run({"-r", "Demo"});
        EXPECT_TRUE(WaitUntil([&] { return RunStatus(svc).slots.size() == 1; })) << ReadFile(svc / "ORVNTService.log");
        svc.Run({"-k", "Demo"});
        svc.Run({"-u"});
        EXPECT_TRUE(svc.NothingLeftRunning());
    }
    // A group shared with another user: the file stays private, and both -i and the service say so.
    ServiceFixture svc(AccountIni(account));
    chmod((svc / "ORVNTService.ini").c_str(), 0600);
    svc.Run({"-i"});
    EXPECT_TRUE(LogHas(svc, "The account of service Demo cannot read the INI file")) << ReadFile(svc / "ORVNTService.log");
    svc.Run({"-r", "Demo"});
    EXPECT_TRUE(WaitUntil([&] { return LogHas(svc, "The service starts no process: the INI file"); }))
        << ReadFile(svc / "ORVNTService.log");
    EXPECT_TRUE(LogHas(svc, "error code = 5, "));
    svc.Run({"-k", "Demo"});
    svc.Run({"-u"});
    EXPECT_TRUE(svc.NothingLeftRunning());
}

// Root's service writes a program's output only where no other user can redirect it (a link in a
// folder that user owns) or read it (a file that user made beforehand).
TEST(ServiceTrust, OutputGoesNowhereAnotherUserCouldRedirectOrRead)
{
    ScopedUser other;
    SKIP_UNLESS_ROOT_WITH(other);
    struct Case {
        const char* name;
        const char* refusal;
        std::function<void(const ServiceFixture&)> plant;  // as root, then as the other user
    } cases[] = {
        {"a link in the other user's folder", "can be changed by another user",
         [&](const ServiceFixture& svc) {
             std::filesystem::create_directories(svc / "shared");
             chown((svc / "shared").c_str(), other.Uid(), other.Gid());
             ASSERT_EQ(other.Run([&] { return symlink((svc / "rootonly").c_str(), (svc / "shared/logs").c_str()); }), 0);
         }},
        {"a file the other user made in a sticky folder", "the file belongs to another user",
         [&](const ServiceFixture& svc) {
             std::filesystem::create_directories(svc / "shared/logs");
             chmod((svc / "shared/logs").c_str(), 01777);
             ASSERT_EQ(other.Run([&] {
                 const int fd = open((svc / "shared/logs/app.out").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                 return fd >= 0 && close(fd) == 0 ? 0 : 1;
             }),
                       0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=1\nCheckProcess=0\n[Process0]\nCommandLine=$TALKER(0)\n"
                           "WorkingDir=$ROOT/shared\nOutputFile=logs/app.out\nPauseStart=0\nPauseEnd=0\n");
        std::filesystem::create_directories(svc / "rootonly");
        chmod((svc / "rootonly").c_str(), 0700);
        WriteFile(svc / "rootonly/app.out", "root's own\n");
        c.plant(svc);
        svc.Run({"-i"});
        svc.Run({"-r", "Demo"});
        EXPECT_TRUE(WaitUntil([&] { return LogHas(svc, "Output of process 0 lost: error code = 5"); }))
            << ReadFile(svc / "ORVNTService.log");
        EXPECT_TRUE(LogHas(svc, c.refusal)) << ReadFile(svc / "ORVNTService.log");
        svc.Run({"-k", "Demo"});
        svc.Run({"-u"});
        EXPECT_EQ(ReadFile(svc / "rootonly/app.out"), "root's own\n");
        EXPECT_FALSE(FileExists(svc / "rootonly/app.out.1"));
        if (!std::filesystem::is_symlink(svc / "shared/logs") && FileExists(svc / "shared/logs/app.out"))
            EXPECT_EQ(ReadFile(svc / "shared/logs/app.out"), "") << "written into the other user's file";
        EXPECT_TRUE(svc.NothingLeftRunning());
    }
}

// The account runs its own service's -s, -b and -k, as the guide says it may; another user cannot, and
// an account that does not exist is refused at -i with its name.
TEST(ServiceTrust, TheAccountControlsItsOwnServiceAndAnUnknownAccountIsRefused)
{
    ScopedUser account;
    SKIP_UNLESS_ROOT_WITH(account);
    {
        ServiceFixture svc(AccountIni(account));
        svc.Run({"-i"});
        svc.Run({"-r", "Demo"});
        ASSERT_EQ(svc.State("Demo"), SERVICE_RUNNING) << ReadFile(svc / "ORVNTService.log");
        ASSERT_TRUE(WaitUntil([&] { return RunStatus(svc).slots.size() == 1; }));
        const std::string firstPid = RunStatus(svc).slots[0].pid;
        svc.NewMessages();
        // As the account with its own groups, as its administrator's shell would be.
        const auto asAccount = [&](std::vector<std::string> args) {
            return account.Run([&] {
                const std::string exe = svc / "ORVNTService";
                std::vector<char*> argv{const_cast<char*>(exe.c_str())};
                for (std::string& a : args)
                    argv.push_back(a.data());
                argv.push_back(nullptr);
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                execv(exe.c_str(), argv.data());
                return 127;
            });
        };
        EXPECT_EQ(asAccount({"-s"}), 0) << "its status, running";
        asAccount({"-b", "0"});
        EXPECT_TRUE(WaitUntil([&] {
            const Status s = RunStatus(svc);
            return s.slots.size() == 1 && s.slots[0].pid != firstPid && s.slots[0].state == "running";
        }));
        asAccount({"-k", "Demo"});
        EXPECT_EQ(svc.NewMessages(), (std::vector<std::string>{"Bounced process 0.", "Killed service Demo."}));
        EXPECT_TRUE(WaitUntil([&] { return svc.NothingLeftRunning(); }));
        svc.Run({"-u"});
    }
    ServiceFixture svc("[Settings]\nServiceName=Ghost\nAccountUsername=.\\no-such-user-orvnt\nProcCount=0\n");
    svc.Run({"-i"});
    EXPECT_EQ(svc.NewMessages(),
              (std::vector<std::string>{"Failed to create service Ghost, error code = 1057, The account name is invalid or does "
                                        "not exist",
                                        "The account '.\\no-such-user-orvnt' of service Ghost (AccountUsername) does not "
                                        "exist: create it, or name another"}));
    EXPECT_FALSE(FileExists(svc / "services/ghost/record"));
}
