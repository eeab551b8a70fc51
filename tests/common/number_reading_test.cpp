/*
 * Runs texts through ReadWholeNumber and checks ReadWholeNumberInRange on the limits. The two
 * differ on numbers that do not fit 32 bits: the first gives 0, just as for text without a number,
 * while the second gives std::nullopt. A caller that must tell "too large" from "zero" therefore
 * needs the second.
 */
#include "common/number_reading.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    const char* text;
    std::int32_t expected;
};

class ReadWholeNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(ReadWholeNumberTest, ReadsTheNumberAtTheStart)
{
    EXPECT_EQ(tess::ReadWholeNumber(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The exponent counts before
// rounding: 25e-1 is 2.5 and gives 2. An exponent without digits is ignored, so 2e+ reads as 2.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadWholeNumberTest,
    testing::Values(
        NumberCase{"256", 256}, NumberCase{"0", 0}, NumberCase{"", 0}, NumberCase{"abc", 0},
        NumberCase{"25px", 25},          // reading stops at the first character that cannot continue
        NumberCase{"  42", 42},          // blanks before the number are skipped
        NumberCase{"-7", -7}, NumberCase{"+7", 7}, NumberCase{"-", 0}, NumberCase{".", 0},
        NumberCase{"2.5", 2}, NumberCase{"3.5", 4}, NumberCase{"-2.5", -2}, NumberCase{"2.51", 3},
        NumberCase{".5", 0}, NumberCase{"1.5.5", 2}, NumberCase{"7.", 7},
        NumberCase{"1e3", 1000}, NumberCase{"1E3x", 1000}, NumberCase{"2e", 2}, NumberCase{"2e+", 2},
        NumberCase{"25e-1", 2},
        NumberCase{"2147483647", 2147483647}, NumberCase{"-2147483648", -2147483648},
        NumberCase{"2147483647.4", 2147483647},
        NumberCase{"2147483648", 0},     // too large for 32 bits counts as 0
        NumberCase{"2147483647.5", 0},   // rounds up past the largest value
        NumberCase{"-2147483649", 0}, NumberCase{"99999999999", 0}, NumberCase{"1e400", 0},
        NumberCase{"000000000000000000000000000012", 12}, NumberCase{"1e-400", 0}, NumberCase{"0.5e400", 0},
        NumberCase{"-1e-400", 0}));

TEST(ReadWholeNumberInRangeTest, TellsTooLargeFromZero)
{
    EXPECT_EQ(tess::ReadWholeNumberInRange("99999999999"), std::nullopt);
    EXPECT_EQ(tess::ReadWholeNumberInRange("-2147483649"), std::nullopt);
    EXPECT_EQ(tess::ReadWholeNumberInRange("1e400"), std::nullopt);
    // Only size puts a number out of range; one this close to zero simply rounds to 0.
    EXPECT_EQ(tess::ReadWholeNumberInRange("1e-400"), 0);
    EXPECT_EQ(tess::ReadWholeNumberInRange("0"), 0);
    EXPECT_EQ(tess::ReadWholeNumberInRange("x"), 0);
    EXPECT_EQ(tess::ReadWholeNumberInRange("2147483647"), 2147483647);
}

} // namespace
