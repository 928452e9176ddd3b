// Starting every slot in order, in runs that end at a slot that pauses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "service_run/host.h"
#include "supervision/slot_starts.h"
#include "winapi/process/process.h"
#include "support/host_fixture.h"

TEST(SlotStarts, RunsEndAtEachSlotThatPausesAndFollowOneAnother)
{
    std::string ini = "[Settings]\nProcCount=8\n";
    for (int n = 0; n < 8; ++n)
        ini += "[Process" + std::to_string(n) + "]\n" + (n == 2 ? "PauseStart=10\n" : n == 5 ? "" : "PauseStart=0\n");
    HostFixture host(ini);  // slot 5 has the default pause
    std::vector<std::pair<int, int>> runs;
    StartSlotsInOrder(host.state.paths, 8, [&](std::int32_t first, std::int32_t last) { runs.emplace_back(first, last); });
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{0, 2}, {3, 5}, {6, 7}})) << "on the caller's thread, in order";
}

// Real starts in runs longer than the programs that load at once: each slot gets a process of its own,
// created in slot order, and a program that cannot be started fails alone.
TEST(SlotStarts, RealStartsEachFillTheirOwnSlotInOrder)
{
    constexpr int kSlots = 40;
    constexpr int kFailing = 9;
    std::string ini = "[Settings]\nProcCount=" + std::to_string(kSlots) + "\n";
    for (int n = 0; n < kSlots; ++n)
        ini += "[Process" + std::to_string(n) + "]\nCommandLine=" + (n == kFailing ? "/nonexistent/program" : "sleep 300") +
               "\nPauseStart=" + (n == 35 ? "1" : "0") + "\nPauseEnd=0\n";
    HostFixture host(ini);
    host.state.supervision.StartAll(true);
    std::vector<DWORD> pids;
    for (int n = 0; n < kSlots; ++n) {
        const SlotView slot = host.state.supervision.View(n);
        if (n == kFailing) {
            EXPECT_FALSE(slot.hasProcess);
            continue;
        }
        ASSERT_TRUE(slot.hasProcess) << n;
        EXPECT_FALSE(slot.ended) << n << " runs";
        pids.push_back(slot.pid);
    }
    for (std::size_t i = 1; i < pids.size(); ++i)
        EXPECT_TRUE(pids[i] > pids[i - 1] || pids[i] < 1000) << "created in slot order: " << i;
    const std::string log = host.Log();
    EXPECT_NE(log.find("Failed to start program '/nonexistent/program', error code = 2,"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "nothing else failed: " << log;
}
