// Holding a process (-e N) on the real program as a service: it ends and stays ended until -b N, -s
// shows it held, and the service's next start holds nothing. The same cases run on Linux and Windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_program.h"
#include "support/service_fixture.h"
#include "support/status_output.h"
#include "support/wait_until.h"

namespace {
bool Has(const std::vector<std::string>& messages, const std::string& start)
{
    for (const std::string& m : messages)
        if (m.rfind(start, 0) == 0)
            return true;
    return false;
}

std::string Joined(const std::vector<std::string>& messages)
{
    std::string text;
    for (const std::string& m : messages)
        text += m + "\n";
    return text;
}

bool SlotShows(const ServiceFixture& svc, int slot, const std::string& state)
{
    return WaitUntil([&] {
        const Status s = RunStatus(svc);
        return s.slots.size() > static_cast<size_t>(slot) && s.slots[slot].state == state;
    });
}
}  // namespace

TEST(HoldCommand, AHeldProcessStaysEndedUntilItsBounceAndTheServicesNextStartHoldsNothing)
{
    ServiceFixture svc("[Settings]\nServiceName=Hold\nProcCount=3\nCheckProcess=0\n"
                       "[Process0]\nCommandLine=$STANDIN(0)\nPauseStart=0\nPauseEnd=500\n"
                       "[Process1]\nCommandLine=$STANDIN(1)\nPauseStart=0\nPauseEnd=500\nRestart=Yes\n"
                       "[Process2]\nCommandLine=$STANDIN(2)\nPauseStart=0\nPauseEnd=500\n");
    svc.Run({"-i"});
    svc.Run({"-r", "Hold"});
    ASSERT_TRUE(svc.WaitForStarts(3));
    svc.NewMessages();

    // Its status says the process is held once it is: -s shows it at once.
    EXPECT_EQ(svc.Run({"-e", "1"}), 0);
    Status s = RunStatus(svc);
    ASSERT_EQ(s.slots.size(), 3u) << s.out;
    EXPECT_EQ(s.slots[1].state, "held");
    EXPECT_EQ(s.slots[0].state, "running");
    EXPECT_TRUE(Has(EventKinds(svc.Events(), 3), "quit 1")) << "ended at the request before the command returned";
    std::vector<std::string> messages = svc.NewMessages();
    EXPECT_TRUE(Has(messages, "Process 1 held by ")) << Joined(messages);
    EXPECT_TRUE(Has(messages, "Held process 1.")) << Joined(messages);
    ProgramOutput json;
    EXPECT_EQ(svc.RunCapturing({"-s", "--json"}, json), 0);
    EXPECT_NE(json.out.find("{\"slot\":1,\"state\":\"held\","), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"held\":true"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("{\"slot\":0,\"state\":\"running\","), std::string::npos) << json.out;

    // -b N starts it again.
    EXPECT_EQ(svc.Run({"-b", "1"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return svc.Starts(1).size() == 2; })) << ReadFile(svc / "ORVNTService.log");
    EXPECT_TRUE(SlotShows(svc, 1, "running"));
    messages = svc.NewMessages();
    EXPECT_TRUE(Has(messages, "Process 1 is no longer held by ")) << Joined(messages);

    // A hold lasts no longer than the service's run: the next start starts every process, and the
    // request left from before is not taken for a new one.
    EXPECT_EQ(svc.Run({"-e", "2"}), 0);
    EXPECT_EQ(svc.Run({"-k", "Hold"}), 0);
    EXPECT_EQ(svc.Run({"-r", "Hold"}), 0);
    EXPECT_TRUE(WaitUntil([&] { return svc.Starts(2).size() == 2; })) << ReadFile(svc / "ORVNTService.log");
    EXPECT_TRUE(SlotShows(svc, 2, "running"));
    EXPECT_EQ(svc.Control("Hold", 6 /* parameter change */), 0u);
    s = RunStatus(svc);
    ASSERT_EQ(s.slots.size(), 3u) << s.out;
    EXPECT_EQ(s.slots[2].state, "running") << "a parameter change with no new request holds nothing";
    EXPECT_EQ(svc.Run({"-k", "Hold"}), 0);
    EXPECT_TRUE(svc.NothingLeftRunning());
}
