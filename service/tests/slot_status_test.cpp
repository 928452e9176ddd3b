// The slot status board and prompt restart's back-off, without a service.
#include <gtest/gtest.h>

#include "supervision/prompt_restart.h"
#include "commands/status_lines.h"
#include "supervision/slot_status.h"

TEST(SlotStatusBoard, AnEndArrivingAfterTheSlotsNextStartLeavesThatStartShown)
{
    SlotStatusBoard board;
    board.Reset({"a", "b"});
    board.Started(0, 100, "a");
    board.Started(0, 200, "a");  // a restart got in before the first process's end was published
    board.Ended(0, 100, 3, 1000);
    EXPECT_EQ(board.Text().substr(0, 10), "0 running ") << board.Text();
    EXPECT_NE(board.Text().find(" 200 "), std::string::npos);
    EXPECT_NE(board.Text().find(" 1 - a\n"), std::string::npos) << "no pending restart for a running process";

    board.Ended(0, 200, 3, 1000);
    EXPECT_EQ(board.Text().substr(0, 14), "0 ended:3 200 ") << board.Text();
    EXPECT_NE(board.Text().find(" 1 1000 a\n"), std::string::npos) << board.Text();
    board.Ended(1, 300, 1);
    EXPECT_NE(board.Text().find("1 never-started"), std::string::npos) << "no process of that slot ran";
}

TEST(PromptRestart, TheBackOffDoublesUpToFiveMinutesOrRestartDelayWhenThatIsLonger)
{
    struct {
        std::int64_t last, base, next;
    } cases[] = {
        {0, 1000, 1000},         {1000, 1000, 2000},     {200000, 1000, 300000},
        {300000, 1000, 300000},  {0, 310000, 310000},    {310000, 310000, 310000},
        {0, 300000, 300000},     {300000, 300000, 300000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackedOffDelay(c.last, c.base), c.next) << c.last << " " << c.base;
}

TEST(JsonString, EscapesWhatJsonMustAndReplacesBytesOutsideUtf8)
{
    EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(JsonString(std::string("\x01\n\x7f", 3)), "\"\\u0001\\u000a\\u007f\"");
    EXPECT_EQ(JsonString("\xc3\xa4 \xe2\x80\xae"), "\"\xc3\xa4 \xe2\x80\xae\"") << "valid UTF-8 stays";
    EXPECT_EQ(JsonString("\xff\xc3"), "\"\\ufffd\\ufffd\"");
}
