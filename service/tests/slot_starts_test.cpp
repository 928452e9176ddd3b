// Starting every slot in order: in runs that end at a slot that pauses, or with StartTogether the slots
// that no pause separates together, a pausing slot after all below it, and the slots above it after its
// pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "host.h"
#include "slot_starts.h"
#include "supervisor.h"
#include "winapi/process/process.h"
#include "support/host_fixture.h"

TEST(SlotStarts, SlotsWithoutAPauseBetweenStartTogetherAndAPauseKeepsTheOrderAroundIt)
{
    std::string ini = "[Settings]\nProcCount=10\nStartTogether=Yes\n";
    for (int n = 0; n < 10; ++n)
        ini += "[Process" + std::to_string(n) + "]\nPauseStart=" + (n == 4 ? "200" : n == 7 ? "" : "0") + "\n";
    HostFixture host(ini);  // slot 7 has the default pause

    std::mutex lock;
    std::condition_variable changed;
    std::vector<int> begun, ended;
    bool together = false;
    StartSlotsInOrder(host.state, 10, [&](std::int32_t n, std::int32_t last) {
        EXPECT_EQ(n, last) << "a slot at a time";
        std::unique_lock<std::mutex> hold(lock);
        begun.push_back(n);
        changed.notify_all();
        if (n == 0) {
            // Slot 1 begins while slot 0 is still starting.
            together = changed.wait_for(hold, std::chrono::seconds(10), [&] {
                return std::find(begun.begin(), begun.end(), 1) != begun.end();
            });
        }
        ended.push_back(n);
    });

    EXPECT_TRUE(together) << "slots 0 to 3 start on more than one thread";
    ASSERT_EQ(begun.size(), 10u);
    std::vector<int> sorted = begun;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << "each slot once";
    const auto at = [](const std::vector<int>& order, int n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
    for (int below = 0; below < 4; ++below)
        EXPECT_LT(at(ended, below), at(begun, 4)) << "slot 4 pauses: it starts after slot " << below;
    for (int above = 5; above < 10; ++above)
        EXPECT_GT(at(begun, above), at(ended, 4)) << "nothing above slot 4 starts before its start and pause end";
    for (int above = 8; above < 10; ++above)
        EXPECT_GT(at(begun, above), at(ended, 7)) << "nor above slot 7, which pauses by default";
}

TEST(SlotStarts, WithoutStartTogetherRunsEndAtEachSlotThatPausesAndFollowOneAnother)
{
    std::string ini = "[Settings]\nProcCount=8\n";
    for (int n = 0; n < 8; ++n)
        ini += "[Process" + std::to_string(n) + "]\n" + (n == 2 ? "PauseStart=10\n" : n == 5 ? "" : "PauseStart=0\n");
    HostFixture host(ini);  // slot 5 has the default pause
    std::vector<std::pair<int, int>> runs;
    StartSlotsInOrder(host.state, 8, [&](std::int32_t first, std::int32_t last) { runs.emplace_back(first, last); });
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{0, 2}, {3, 5}, {6, 7}})) << "on the caller's thread, in order";
}

// Real starts, in runs and on several threads: each slot gets a process of its own, and a program that
// cannot be started fails alone.
TEST(SlotStarts, RealStartsEachFillTheirOwnSlot)
{
    constexpr int kSlots = 24;
    constexpr int kFailing = 9;
    for (const char* together : {"No", "Yes"}) {
        std::string ini = "[Settings]\nProcCount=" + std::to_string(kSlots) + "\nStartTogether=" + together + "\n";
        for (int n = 0; n < kSlots; ++n)
            ini += "[Process" + std::to_string(n) + "]\nCommandLine=" +
                   (n == kFailing ? "/nonexistent/program" : "sleep 300") + "\nPauseStart=" + (n == 15 ? "1" : "0") +
                   "\nPauseEnd=0\n";
        HostFixture host(ini);
        StartSlotsInOrder(host.state, kSlots,
                          [&](std::int32_t first, std::int32_t last) { LaunchSlots(host.state, first, last, true); });
        std::vector<DWORD> pids;
        for (int n = 0; n < kSlots; ++n) {
            const PROCESS_INFORMATION& slot = host.state.table.Slot(n);
            if (n == kFailing) {
                EXPECT_EQ(slot.hProcess, nullptr) << together;
                continue;
            }
            ASSERT_NE(slot.hProcess, nullptr) << together << " " << n;
            EXPECT_EQ(WaitForSingleObject(slot.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << n << " runs";
            pids.push_back(slot.dwProcessId);
        }
        if (std::string(together) == "No") {
            for (std::size_t i = 1; i < pids.size(); ++i)
                EXPECT_TRUE(pids[i] > pids[i - 1] || pids[i] < 1000) << "created in slot order: " << i;
        }
        std::sort(pids.begin(), pids.end());
        EXPECT_EQ(std::unique(pids.begin(), pids.end()), pids.end()) << "a process of its own in each slot";
        const std::string log = host.Log();
        EXPECT_NE(log.find("Failed to start program '/nonexistent/program', error code = 2,"), std::string::npos) << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "nothing else failed: " << log;
    }
}
