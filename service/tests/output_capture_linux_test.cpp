// Output capture where only Linux can set the case up: a full device, a removed folder, a service
// under an account, and the host's own descriptors and threads counted.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/log_watch.h"
#include "support/processes.h"
#include "support/service_fixture.h"
#include "support/wait_until.h"
#include "testing/small_disk.h"

namespace {
// What a program under the account writes: it cannot note its start where the stand-ins do.
constexpr const char* kAccountTalker = "sh -c \"echo out 1; echo err 1 >&2; echo out 2; echo err 2 >&2; exec sleep 600\"";

std::string Ini(const std::string& keys, const std::string& command, const std::string& settings = "")
{
    return "[Settings]\nServiceName=Capture\nProcCount=1\nCheckProcess=0\n" + settings +
           "[Process0]\nCommandLine=" + command + "\nWorkingDir=$ROOT\nPauseStart=0\nPauseEnd=500\n" + keys;
}

size_t Entries(const std::string& folder)
{
    size_t n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// Whether any process has the file open.
bool OpenAnywhere(const std::string& path)
{
    for (const auto& process : std::filesystem::directory_iterator("/proc")) {
        std::error_code ignored;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", ignored))
            if (std::filesystem::read_symlink(fd.path(), ignored) == path)
                return true;
    }
    return false;
}
}  // namespace

TEST(OutputCapture, AFullDeviceLosesTheOutputWithOneEntryAndTheProgramGoesOn)
{
    ServiceFixture svc(Ini("OutputFile=/dev/full\n", "$LINES(0)"));
    LogWatch log(svc);
    svc.Run({"-i"});
    svc.Run({"-r", "Capture"});
    ASSERT_TRUE(svc.WaitForStarts(1)) << "the program wrote its 2,000 lines and went on";
    EXPECT_TRUE(log.WaitFor("Output of process 0 lost: error code = 112"));
    svc.Run({"-k", "Capture"});
    EXPECT_EQ(log.Count("Output of process 0 lost"), 1u) << "one entry for the whole episode";
    svc.Run({"-u"});
}

// The file fills the disk while the program writes as fast as it can, moved by the relay: the loss is
// one entry, the count of what was lost is told once the file takes bytes again, and every line in the
// file is whole (what the disk took of a write it could not take whole is taken back, and writing goes
// on at a line's start).
TEST(OutputCapture, AFullDiskOnTheRelayLosesWholeLinesWithAnEntryAndACount)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small file system";
    ServiceFixture svc(Ini("OutputFile=disk/out.log\nErrorFile=-\n",
                           "sh -c \"i=0; while :; do echo line-$i-xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx; i=$((i+1)); done\""));
    SmallDisk disk(svc / "disk", 256);
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    WriteFile(svc / "disk/filler", std::string(160 * 1024, 'f'));
    LogWatch log(svc);
    svc.Run({"-i"});
    svc.Run({"-r", "Capture"});
    ASSERT_TRUE(log.WaitFor("Output of process 0 lost: error code = 112")) << ReadFile(svc / "ORVNTService.log");
    std::filesystem::remove(svc / "disk/filler");
    EXPECT_TRUE(log.WaitFor("disk/out.log' again")) << ReadFile(svc / "ORVNTService.log");
    EXPECT_TRUE(log.WaitFor(" bytes were lost in all, file: '" + (svc / "disk/out.log") + "'"));
    svc.Run({"-k", "Capture"});
    svc.Run({"-u"});
    const std::vector<std::string> lines = SplitLines(ReadFile(svc / "disk/out.log"));
    ASSERT_GT(lines.size(), 100u);
    size_t torn = 0;
    for (const std::string& line : lines)
        torn += !(line.rfind("line-", 0) == 0 && line.size() > 32 &&
                  line.compare(line.size() - 32, 32, std::string(32, 'x')) == 0 &&
                  line.find_first_not_of("0123456789", 5) == line.size() - 33);
    EXPECT_EQ(torn, 0u) << "of " << lines.size() << " lines";
}

TEST(OutputCapture, ARemovedFolderIsLoggedOnceAndWritingResumesWhenItIsBack)
{
    ServiceFixture svc(Ini("OutputFile=logs/out.log\n", "sh -c \"while :; do echo tick; sleep 0.02; done\""));
    std::filesystem::create_directory(svc / "logs");
    svc.Run({"-i"});
    svc.Run({"-r", "Capture"});
    ASSERT_TRUE(WaitUntil([&] { return FileExists(svc / "logs/out.log") && ReadFile(svc / "logs/out.log").size() > 5; }));
    LogWatch log(svc);
    // Renamed away first: the program writes on meanwhile, and would put a file back into a folder
    // that is being emptied.
    std::filesystem::rename(svc / "logs", svc / "logs-gone");
    std::filesystem::remove_all(svc / "logs-gone");
    ASSERT_TRUE(log.WaitFor("Output of process 0 lost"));
    std::filesystem::create_directory(svc / "logs");
    EXPECT_TRUE(WaitUntil([&] { return FileExists(svc / "logs/out.log") && ReadFile(svc / "logs/out.log").size() > 5; }))
        << "writing resumed in the new folder";
    svc.Run({"-k", "Capture"});
    EXPECT_EQ(log.Count("Output of process 0 lost"), 1u) << "one entry for the whole episode";
    EXPECT_EQ(log.Count("Output of process 0 is written to"), 1u);
    for (const std::string& line : SplitLines(ReadFile(svc / "logs/out.log")))
        EXPECT_EQ(line, "tick");
    svc.Run({"-u"});
}

TEST(OutputCapture, TheAccountCannotMakeTheServiceWriteThroughALinkItPlanted)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root starts a service under another account";
    struct Case {
        const char* what;
        bool hard;
    } cases[] = {{"a symbolic link", false}, {"a second name", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceFixture svc(Ini("OutputFile=acct/out.log\n", kAccountTalker, "AccountUsername=nobody\n"));
        const std::string folder = svc / "acct", target = svc / "roots-file";
        std::filesystem::create_directory(folder);
        ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
        WriteFile(target, "root's\n");
        chmod(target.c_str(), 0666);  // even a file the account could reach: it is not the one named
        if (c.hard) {
            ASSERT_EQ(link(target.c_str(), (folder + "/out.log").c_str()), 0);  // as protected_hardlinks=0 would let it
        } else {
            ASSERT_EQ(InChildAs(65534, [&] { return symlink(target.c_str(), (folder + "/out.log").c_str()); }), 0);
        }
        LogWatch log(svc);
        svc.Run({"-i"});
        svc.Run({"-r", "Capture"});
        EXPECT_TRUE(log.WaitFor("Output of process 0 lost: error code = 5,"));
        svc.Run({"-k", "Capture"});
        EXPECT_EQ(ReadFile(target), "root's\n");
        svc.Run({"-u"});
    }
}

TEST(OutputCapture, AFileTheAccountCreatesIsItsOwn)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root starts a service under another account";
    ServiceFixture svc(Ini("OutputFile=acct/out.log\n", kAccountTalker, "AccountUsername=nobody\n"));
    const std::string folder = svc / "acct";
    std::filesystem::create_directory(folder);
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    svc.Run({"-i"});
    svc.Run({"-r", "Capture"});
    ASSERT_TRUE(WaitUntil([&] { return FileExists(folder + "/out.log") && ReadFile(folder + "/out.log").size() == 24; }));
    struct stat st {};
    ASSERT_EQ(stat((folder + "/out.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    svc.Run({"-k", "Capture"});
    svc.Run({"-u"});
}

TEST(OutputCapture, BouncesAndTheStopLeaveNoPipeThreadOrDescriptorBehind)
{
    ServiceFixture svc("[Settings]\nServiceName=Capture\nProcCount=2\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$TALKER(0)\nWorkingDir=$ROOT\nPauseStart=0\nPauseEnd=300\n"
                       "OutputFile=out0.log\nErrorFile=err0.log\n"
                       "[Process1]\nCommandLine=$TALKER(1)\nWorkingDir=$ROOT\nPauseStart=0\nPauseEnd=300\n"
                       "OutputFile=out1.log\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Capture"});
    ASSERT_TRUE(WaitUntil([&] { return FileExists(svc / "out1.log") && ReadFile(svc / "out1.log").size() == 24; }));
    const pid_t host = ServiceHostPid();
    ASSERT_NE(host, 0);
    const std::string proc = "/proc/" + std::to_string(host);
    const size_t fds = Entries(proc + "/fd"), threads = Entries(proc + "/task");
    for (int round = 2; round <= 4; ++round) {
        svc.Run({"-b", "0"});
        svc.Run({"-b", "1"});
        ASSERT_TRUE(WaitUntil([&] {
            return ReadFile(svc / "out1.log").size() == 24u * round && ReadFile(svc / "err0.log").size() == 12u * round;
        }));
    }
    // The ended processes' pipes close as their last writer goes; the reading thread is the same one.
    EXPECT_TRUE(WaitUntil([&] { return Entries(proc + "/fd") == fds; })) << Entries(proc + "/fd") << " vs " << fds;
    EXPECT_EQ(Entries(proc + "/task"), threads);
    svc.Run({"-k", "Capture"});
    EXPECT_TRUE(svc.NothingLeftRunning());
    for (const char* name : {"out0.log", "err0.log", "out1.log"})
        EXPECT_FALSE(OpenAnywhere(svc / name)) << name;
    svc.Run({"-u"});
}

// Keys that cannot be taken as written are logged with what was taken instead; a relative file with no
// working folder goes beside the INI file; the service's own log never takes a program's output.
TEST(OutputCapture, KeysThatCannotBeTakenAsWrittenAreLogged)
{
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=2\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$TALKER(0)\nOutputFile=ORVNTService.log\nPauseStart=0\nPauseEnd=0\n"
                       "[Process1]\nCommandLine=$TALKER(1)\nOutputFile=talk.out\nOutputMaxBytes=10K\nOutputKeep=-5\n"
                       "PauseStart=0\nPauseEnd=0\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    EXPECT_TRUE(WaitUntil([&] { return ReadFile(svc / "talk.out").find("err 2\n") != std::string::npos; }))
        << ReadFile(svc / "ORVNTService.log");
    svc.Run({"-k", "Demo"});
    svc.Run({"-u"});
    const std::string log = ReadFile(svc / "ORVNTService.log");
    for (const std::string& entry :
         {"Output file '" + (svc / "ORVNTService.log") + "' of process 0 is the service's own log: refused",
          std::string("OutputMaxBytes of process 1 is '10K', not a whole number from 0 to 999999999999999999: the "
                      "file is never rotated"),
          std::string("OutputKeep of process 1 is '-5', not a whole number")})
        EXPECT_NE(log.find(entry), std::string::npos) << entry << "\n" << log;
    EXPECT_EQ(log.find("out 1"), std::string::npos) << "a program's output reached the service's log";
    EXPECT_TRUE(svc.NothingLeftRunning());
}

// Two slots that name one file, each writing its lines in two pieces a moment apart, so that the
// other's pieces come between: every line in the file is one program's whole line, and none is lost.
TEST(OutputCapture, TwoSlotsSharingAFileWriteWholeLines)
{
    auto writer = [](char c) {
        const std::string half(4, c);
        return "sh -c \"i=0; while [ $i -lt 50 ]; do printf " + half + "; sleep 0.01; printf '" + half +
               "\\n'; i=$((i+1)); done; sleep 600\"";
    };
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=2\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=" + writer('a') + "\nOutputFile=$ROOT/shared.out\nPauseStart=0\nPauseEnd=0\n"
                       "[Process1]\nCommandLine=" + writer('b') + "\nOutputFile=$ROOT/shared.out\nPauseStart=0\nPauseEnd=0\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    EXPECT_TRUE(WaitUntil([&] { return SplitLines(ReadFile(svc / "shared.out")).size() >= 100; }))
        << ReadFile(svc / "ORVNTService.log");
    svc.Run({"-k", "Demo"});
    svc.Run({"-u"});
    int a = 0, b = 0;
    for (const std::string& line : SplitLines(ReadFile(svc / "shared.out"))) {
        a += line == "aaaaaaaa";
        b += line == "bbbbbbbb";
        EXPECT_TRUE(line == "aaaaaaaa" || line == "bbbbbbbb") << "a torn line: " << line.substr(0, 40);
    }
    EXPECT_EQ(a, 50);
    EXPECT_EQ(b, 50);
    EXPECT_TRUE(svc.NothingLeftRunning());
}

TEST(OutputCapture, ABulkWriterFillsEachFileToItsLimitWithWholeLinesAndLosesNone)
{
    // Most of each file is far from the limit, where the bytes go to the file without being looked at;
    // near it the lines decide where the file ends.
    constexpr int kLines = 200000;
    constexpr size_t kLimit = 300000;
    ServiceFixture svc(Ini("OutputFile=out.log\nOutputMaxBytes=" + std::to_string(kLimit) + "\nOutputKeep=9\n",
                           "sh -c \"seq 1 " + std::to_string(kLines) + "; exec sleep 600\""));
    svc.Run({"-i"});
    svc.Run({"-r", "Capture"});
    auto last = [&] { return FileExists(svc / "out.log") ? ReadFile(svc / "out.log") : std::string(); };
    const std::string end = "\n" + std::to_string(kLines) + "\n";
    EXPECT_TRUE(WaitUntil([&] {
        const std::string content = last();
        return content.size() >= end.size() && content.compare(content.size() - end.size(), end.size(), end) == 0;
    }));
    svc.Run({"-k", "Capture"});
    std::string all;
    for (int i = 9; i >= 0; --i) {
        const std::string name = i == 0 ? "out.log" : "out.log." + std::to_string(i);
        if (!FileExists(svc / name))
            continue;
        const std::string part = ReadFile(svc / name);
        // A line begun below the limit ends in its file: past it by less than one line.
        EXPECT_LT(part.size(), kLimit + 7) << name;
        if (i != 0) {
            EXPECT_GT(part.size(), kLimit - 8) << name << ": filled up to the line that did not fit";
        }
        ASSERT_FALSE(part.empty()) << name;
        EXPECT_EQ(part.back(), '\n') << name;
        all += part;
    }
    const std::vector<std::string> lines = SplitLines(all);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kLines));
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(lines[i], std::to_string(i + 1)) << "no line lost, cut or repeated";
    svc.Run({"-u"});
}
