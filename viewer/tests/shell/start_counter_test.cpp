#include <gtest/gtest.h>

#include <filesystem>

#include "shell/start_counter.h"
#include "shell/window_placement.h"

TEST(WindowPlacement, TheOffsetFollowsThePreviousCountInTurn)
{
    struct Case {
        std::uint32_t previous;
        int dx, dy;
    };
    for (Case c : {Case{0, -238, 0}, Case{1, 238, 204}, Case{2, 238, -204}, Case{3, -238, 0}, Case{100, 238, 204}}) {
        const PlacementOffset o = PlacementFor(c.previous);
        EXPECT_EQ(o.dx, c.dx) << c.previous;
        EXPECT_EQ(o.dy, c.dy) << c.previous;
    }
}

TEST(StartCounter, SharedByRunningViewersAndBackAtZeroWhenNoneRuns)
{
    const auto folder = std::filesystem::temp_directory_path() / ("orvnt-counter-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::uint32_t previous = 99;
    {
        StartCounter first(folder);
        ASSERT_TRUE(first.Raise(&previous));
        EXPECT_EQ(previous, 0u) << "the first viewer starts from 0";
        {
            StartCounter second(folder);
            ASSERT_TRUE(second.Raise(&previous));
            EXPECT_EQ(previous, 1u) << "shared while the first runs";
            ASSERT_TRUE(second.Raise(&previous));  // its hide
            EXPECT_EQ(previous, 2u);
        }
        StartCounter third(folder);
        ASSERT_TRUE(third.Raise(&previous));
        EXPECT_EQ(previous, 3u) << "the first still runs, so the count goes on";
    }
    StartCounter later(folder);
    ASSERT_TRUE(later.Raise(&previous));
    EXPECT_EQ(previous, 0u) << "no viewer ran: from 0 again";
    for (int i = 1; i < 100; ++i)
        ASSERT_TRUE(later.Raise(&previous));
    EXPECT_FALSE(later.Raise(&previous)) << "not past its maximum";
    std::filesystem::remove_all(folder);
}
