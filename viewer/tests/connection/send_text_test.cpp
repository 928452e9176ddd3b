#include <gtest/gtest.h>

#include "connection/receive_framing.h"
#include "connection/send_text.h"

TEST(SendText, EscapesTheCutShownTextAndTheBlockField)
{
    PreparedSend s = PrepareSend("a\\r\\n", kNormal);
    EXPECT_EQ(s.bytes, "a\r\n");
    EXPECT_EQ(s.shown, "a\\r\\n") << "the log shows the text as typed";
    EXPECT_EQ(s.textLength, 3);

    s = PrepareSend("Hello World", kPrefixed);
    EXPECT_EQ(s.bytes, std::string("\x0F\x00\x00\x00Hello World", 15));
    EXPECT_EQ(s.textLength, 11);

    const std::string typed(51, 'q');
    s = PrepareSend(typed, kTelnet);
    EXPECT_EQ(s.shown, std::string(50, 'q') + "...<cut>");
    EXPECT_EQ(s.bytes, typed) << "all 51 bytes are sent";

    EXPECT_EQ(PrepareSend("back\\slash \\t \\\\n", kNormal).bytes, "back\\slash \\t \\\n") << "no other escape";
}
