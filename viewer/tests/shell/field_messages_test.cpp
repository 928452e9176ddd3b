// How both windows read a number field and word what they refuse.
#include <gtest/gtest.h>

#include "shell/field_messages.h"

TEST(FieldMessages, ANumberFieldIsBlanksASignAndDigitsThatFitAnInt)
{
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"2000", 2000}, {" 23 ", 23}, {"+7", 7}, {"-1", -1}, {"", std::nullopt}, {"  ", std::nullopt},
        {"12a", std::nullopt}, {"1 2", std::nullopt}, {"99999999999", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntegerField(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(OctetOutOfRange(300), "300 is not a valid entry. Please specify a value between 0 and 255.");
}
