/*
 * Pins the experience arithmetic with hand-picked numbers: one table of level, CR and expected
 * award drives a single parameterized test through three instantiations, and plain tests cover
 * totals, shares and errors. Expected awards are exact integers, so a change in truncation or
 * precision shows as a difference of one. The limit tests also fix which exception type each
 * failure raises.
 */
#include "rules/award.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace {

struct AwardCase {
    const char* name;
    int level;
    float cr;
    int award;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// AwardCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const AwardCase& c, std::ostream* os)
{
    *os << c.name;
}

class Awards : public testing::TestWithParam<AwardCase> {};

// Catches a wrong branch, a wrong order of steps, or arithmetic done in the wrong precision.
TEST_P(Awards, MatchTheRule)
{
    EXPECT_EQ(MonsterAward(GetParam().level, GetParam().cr), GetParam().award);
}

constexpr float largestSingle = std::numeric_limits<float>::max();

// The expected values fit a base of 300 * CR and an adjustment of 18 times a power of the gap. At
// level 8, CR 4.5 exceeds the free gap of 3 by 0.5: 1350 - 18 * 0.25 = 1345.5, cut to 1345. At
// level 1, CR 4 adds 18 * 3^2 to 1200, giving 1362, while CR 4.5 adds 18 * 3.5^3 = 771.75 to 1350,
// giving 2121. Case names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Branches, Awards,
                         testing::Values(AwardCase{"EqualLevel", 1, 1.0f, 300},
                                         AwardCase{"EqualLevel5", 5, 5.0f, 1500},
                                         AwardCase{"PenaltyStartsAboveThree", 5, 2.0f, 600},
                                         AwardCase{"PenaltyOfOne", 5, 1.0f, 282},
                                         AwardCase{"PenaltyWholeCr", 8, 4.0f, 1182},
                                         AwardCase{"PenaltyTruncates", 8, 4.5f, 1345},
                                         AwardCase{"BonusExactlyThreeIsSquare", 1, 4.0f, 1362},
                                         AwardCase{"BonusJustAboveThreeIsCube", 1, 4.5f, 2121},
                                         AwardCase{"BonusCubeOfFour", 1, 5.0f, 2652},
                                         AwardCase{"BonusLargeGap", 1, 20.0f, 129462},
                                         AwardCase{"LargestWindowAward", 1, 99.0f, 16971156},
                                         AwardCase{"LargestIn32Bits", 1, 489.0f, 2092003596}),
                         [](const auto& info) { return info.param.name; });

// A penalty may exceed the base: level 10 with CR 1 gives 300 - 18 * 6^2 = -348, which is raised
// to 1. A huge negative CR also yields 1, not an overflow error.
INSTANTIATE_TEST_SUITE_P(FloorOfOne, Awards,
                         testing::Values(AwardCase{"PenaltyAboveBase", 10, 1.0f, 1},
                                         AwardCase{"ZeroCr", 7, 0.0f, 1},
                                         AwardCase{"NegativeCr", 1, -2.0f, 1},
                                         AwardCase{"NegativeZeroCr", 1, -0.0f, 1},
                                         AwardCase{"HugeNegativeCr", 99, -largestSingle, 1},
                                         AwardCase{"HugePenalty", 99, 0.125f, 1}),
                         [](const auto& info) { return info.param.name; });

// The decimal CRs carry their single-precision error into the award.
INSTANTIATE_TEST_SUITE_P(
    SingleCr, Awards,
    testing::Values(AwardCase{"Eighth", 1, 0.125f, 37}, AwardCase{"Quarter", 1, 0.25f, 75},
                    AwardCase{"Half", 1, 0.5f, 150}, AwardCase{"Third", 1, 0.33f, 99},
                    AwardCase{"Tenth", 1, 0.1f, 30}, AwardCase{"ThreeTenths", 1, 0.3f, 90},
                    AwardCase{"SevenTenthsLevel1", 1, 0.7f, 209},
                    AwardCase{"NineTenthsLevel2", 2, 0.9f, 269},
                    AwardCase{"SevenTenthsLevel4", 4, 0.7f, 208},
                    AwardCase{"NineTenthsLevel5", 5, 0.9f, 248},
                    AwardCase{"DecimalJustAboveFourIsFour", 1, 4.0000001f, 1362}),
    [](const auto& info) { return info.param.name; });

// Catches a wrapped or silently clamped award, and arithmetic on infinities.
TEST(MonsterAwardLimits, RefusesWhatDoesNotFit)
{
    EXPECT_THROW(MonsterAward(1, 495.0f), std::overflow_error);
    EXPECT_THROW(MonsterAward(1, largestSingle), std::overflow_error);
    // Infinities and NaN are domain errors, unlike the largest finite single above, which counts
    // as overflow.
    EXPECT_THROW(MonsterAward(1, std::numeric_limits<float>::infinity()), std::domain_error);
    EXPECT_THROW(MonsterAward(1, -std::numeric_limits<float>::infinity()), std::domain_error);
    EXPECT_THROW(MonsterAward(1, std::nanf("")), std::domain_error);
}

// Catches a wrong total or share, or a share that does not truncate.
TEST(Totals, MultiplyAndShare)
{
    EXPECT_EQ(TotalXP(300, 2), 600);
    // The product comes before the division: 600 / 7 gives 85, whereas 300 / 7 * 2 would give 84.
    EXPECT_EQ(EachXP(300, 2, 7), 85);
    EXPECT_EQ(EachXP(1500, 1, 4), 375);
    EXPECT_EQ(TotalXP(16971156, 99), 1680144444);
    EXPECT_EQ(EachXP(16971156, 99, 1), 1680144444);
    // Truncation is toward zero, so -3.5 becomes -3, not -4.
    EXPECT_EQ(EachXP(-7, 1, 2), -3);
}

// Catches a product that wraps instead of failing, and an unchecked division.
TEST(Totals, RefuseWhatDoesNotFit)
{
    const int cr108 = MonsterAward(1, 108.0f);
    EXPECT_THROW(TotalXP(cr108, 99), std::overflow_error);
    EXPECT_THROW(EachXP(cr108, 99, 1), std::overflow_error);
    EXPECT_THROW(TotalXP(std::numeric_limits<int>::min(), -1), std::overflow_error);
    // Here the product fits and the division overflows, since negating the smallest int exceeds
    // the largest.
    EXPECT_THROW(EachXP(std::numeric_limits<int>::min(), 1, -1), std::overflow_error);
    try {
        EachXP(300, 1, 0);
        FAIL() << "a party of 0 must not divide";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "Division by zero");
    }
}

} // namespace
