// The skin scheme's [Colors], as both windows read them.
#include <gtest/gtest.h>

#include "shell/skin_scheme.h"

TEST(SkinScheme, ReadsTheColoursSectionOnlyByNameWithoutCaseAndLeavesOutWhatIsNoColour)
{
    const SkinScheme scheme = SkinScheme::FromText("[Other]\r\nWindow=#000000\r\n"
                                                   "[colors]\r\n; comment\r\n Window = #2B2b2b \r\n"
                                                   "Text=#abc\r\nBase=red\r\nButton=#12345\r\nHighlight=#gggggg\r\n"
                                                   "[Next]\r\nText=#ffffff\r\n");
    EXPECT_EQ(scheme.Find("window"), 0x2b2b2bu) << "the section's, not the one before it";
    EXPECT_EQ(scheme.Find("TEXT"), 0xaabbccu) << "#rgb: each digit twice";
    EXPECT_FALSE(scheme.Find("Base")) << "a name is no colour here";
    EXPECT_FALSE(scheme.Find("Button"));
    EXPECT_FALSE(scheme.Find("Highlight"));
    ASSERT_EQ(scheme.Colours().size(), 2u);
    EXPECT_EQ(scheme.Colours()[0].name, "Window") << "as the scheme spells it";
    EXPECT_FALSE(SkinScheme::FromFile("/nonexistent/scheme.ini"));
}
