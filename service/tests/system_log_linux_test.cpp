// The service host's entries in the system log, received by a stand-in for it: each kind with its
// severity, under the service's name, as the file has them; none with SystemLog=No; and a system log
// that takes nothing holds nothing up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/service_fixture.h"
#include "support/wait_until.h"
#include "support/syslog_listener.h"

namespace {
constexpr int kDaemon = 3 * 8;
constexpr int kError = kDaemon + 3, kWarning = kDaemon + 4, kInfo = kDaemon + 6;

const SyslogMessage* Find(const std::vector<SyslogMessage>& messages, const std::string& start)
{
    for (const SyslogMessage& m : messages)
        if (m.text.rfind(start, 0) == 0)
            return &m;
    return nullptr;
}
}  // namespace

TEST(SystemLog, EachKindOfEntryArrivesWithItsSeverityUnderTheServicesNameAsTheFileHasIt)
{
    SyslogListener syslog;
    ServiceFixture svc("[Settings]\nServiceName=Demo\nProcCount=2\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\nPauseEnd=500\n"
                       "[Process1]\nCommandLine=/nonexistent/program\nPauseStart=0\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Demo"});
    ASSERT_TRUE(svc.WaitForStarts(1));
    // The start-up done (its last entry written) before the commands write theirs.
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(svc / "ORVNTService.log").find("Failed to start program") != std::string::npos; }));
    svc.Run({"-b", "0"});
    svc.Run({"-l"});
    svc.Run({"-k", "Demo"});
    svc.Run({"-x"});
    svc.Run({"-u"});
    const std::vector<SyslogMessage> received = syslog.Until("Service Demo removed");
    const std::vector<std::string> logged = svc.NewMessages();

    struct Case {
        const char* start;
        int priority;
    } cases[] = {
        {"Service Demo installed", kInfo},
        {"Ran service Demo.", kInfo},
        {"Failed to start program '/nonexistent/program', error code = 2, No such file or directory, working dir: ''",
         kError},
        {"Bounced process 0.", kInfo},
        {"Updating ORVNTService.ini for Network Logging", kInfo},
        {"Killed service Demo.", kInfo},
        {"'-x' is not a command", kWarning},
        {"Service Demo removed", kInfo},
    };
    for (const Case& c : cases) {
        const SyslogMessage* m = Find(received, c.start);
        ASSERT_NE(m, nullptr) << c.start;
        EXPECT_EQ(m->priority, c.priority) << c.start;
        EXPECT_EQ(m->tag, "Demo") << c.start;
    }
    // Every entry of the file, in its order, and nothing else.
    std::vector<std::string> texts;
    for (const SyslogMessage& m : received)
        texts.push_back(m.text);
    EXPECT_EQ(texts, logged);
}

TEST(SystemLog, SystemLogNoReportsNothing)
{
    SyslogListener syslog;
    ServiceFixture svc("[Settings]\nServiceName=Demo\nSystemLog=No\n");
    svc.Run({"-k", "Quiet"});
    WriteFile(svc / "ORVNTService.ini", "[Settings]\nServiceName=Demo\n");
    svc.Run({"-k", "Heard"});
    const SyslogMessage first = syslog.Next();
    EXPECT_EQ(first.text, "Failed to kill service Heard - might not be running anyway!.")
        << "the entry written with SystemLog=No came first";
    EXPECT_EQ(first.priority, kWarning);
    EXPECT_EQ(svc.NewMessages().size(), 2u);
}

TEST(SystemLog, ASystemLogThatTakesNothingHoldsNoEntryOfTheFileUp)
{
    SyslogListener syslog;
    ServiceFixture svc("[Settings]\nServiceName=Demo\n");
    syslog.Clog();
    for (int i = 0; i < 5; ++i)
        svc.Run({"-k", "Nobody" + std::to_string(i)});  // would wait for ever on a blocking send
    EXPECT_EQ(svc.NewMessages().size(), 5u);
    syslog.Drain();
    svc.Run({"-k", "Later"});
    EXPECT_EQ(syslog.Next().text, "Failed to kill service Later - might not be running anyway!.");
}
