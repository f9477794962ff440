// The party's arithmetic: encounters over several groups at their limits, and the advancement
// table with its one-level rule.
#include "rules/award.h"
#include "rules/party.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t maxU64 = std::numeric_limits<std::uint64_t>::max();

// The first single past CR 107 whose 99 monsters at level 1 pass 32 bits, and the one before.
const float firstOverflowCr = std::bit_cast<float>(0x42d6ba12u); // 107.36341857910156
const float lastFittingCr = std::bit_cast<float>(0x42d6ba11u);
constexpr float infinity = std::numeric_limits<float>::infinity(); // a CR past the single range

// Catches a sum taken in 32 bits, a group's overflow lost in the sum, or an error that is not
// the group's own.
TEST(Encounter, AtItsLimits)
{
    EXPECT_EQ(GroupXP(1, {99, 107.0f}), 2'125'568'412);
    const std::vector<MonsterGroup> largest(99, MonsterGroup{99, 107.0f});
    EXPECT_EQ(EncounterXP(1, largest), std::int64_t{99} * 2'125'568'412);
    EXPECT_EQ(EncounterXP(1, largest), 210'431'272'788);
    EXPECT_EQ(ShareXP(EncounterXP(1, largest), 1), 210'431'272'788);

    EXPECT_EQ(GroupXP(1, {99, lastFittingCr}), 2'147'483'349);
    std::vector<MonsterGroup> groups = {{1, 1.0f}, {99, firstOverflowCr}, {1, infinity}};
    try {
        EncounterXP(1, groups);
        FAIL() << "no overflow";
    } catch (const std::overflow_error& e) {
        EXPECT_EQ(std::string(e.what()), "The encounter's total XP is out of range: 21691755 XP "
                                         "times 99 does not fit a whole number");
    }
    // The award's own range comes before the total's, group by group.
    groups[1] = {1, infinity};
    EXPECT_THROW(EncounterXP(1, groups), std::domain_error);
    EXPECT_EQ(EncounterXP(5, {}), 0);
}

// Catches a share that rounds instead of truncating, and a division by zero that is not the
// calculator's error.
TEST(Encounter, Share)
{
    EXPECT_EQ(ShareXP(1036, 3), 345);
    EXPECT_EQ(ShareXP(600, 7), 85);
    EXPECT_EQ(ShareXP(99, 99), 1);
    EXPECT_THROW(ShareXP(1, 0), std::domain_error);
}

struct LevelCase {
    std::uint64_t xp;
    std::int64_t level;
};

// Catches an off-by-one at a threshold, a table that stops at 20, and a wrap in the square for
// the largest totals.
TEST(Advancement, LevelTable)
{
    const LevelCase cases[] = {{0, 1},
                               {999, 1},
                               {1000, 2},
                               {2999, 2},
                               {3000, 3},
                               {6000, 4},
                               {189'999, 19},
                               {190'000, 20},
                               {4'851'000, 99},
                               {4'850'999, 98},
                               {1'000'000'000'000'000, 1'414'214},
                               {999'999'911'791'000 - 1, 1'414'213},
                               {maxU64, 192'076'777}};
    for (const LevelCase& c : cases) {
        EXPECT_EQ(LevelForXP(c.xp), c.level) << c.xp;
        EXPECT_LE(LevelThreshold(c.level), c.xp) << c.level;
    }
    EXPECT_EQ(LevelThreshold(1), 0u);
    EXPECT_EQ(LevelThreshold(20), 190'000u);
    EXPECT_EQ(LevelThreshold(0), 0u);
    EXPECT_EQ(LevelThreshold(-5), 0u);
    EXPECT_EQ(LevelThreshold(std::int64_t{1} << 40), maxU64);
}

struct AdvanceCase {
    const char* name;
    std::uint64_t xp;
    std::int64_t level;
    std::uint64_t share;
    bool oneLevel;
    Advancement after;
};

void PrintTo(const AdvanceCase& c, std::ostream* os)
{
    *os << c.name;
}

class Advance : public testing::TestWithParam<AdvanceCase> {};

// Catches the cap one point off, applied where the XP only reaches the next level, measured
// from the XP's level instead of the level's, taking XP away, or lowering a level.
TEST_P(Advance, OneLevelPerAward)
{
    const AdvanceCase& c = GetParam();
    const Advancement got = ::Advance(c.xp, c.level, c.share, c.oneLevel);
    EXPECT_EQ(got.xp, c.after.xp);
    EXPECT_EQ(got.level, c.after.level);
    EXPECT_EQ(got.capped, c.after.capped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Advance,
    testing::Values(
        AdvanceCase{"NoLevel", 0, 1, 999, true, {999, 1, false}},
        AdvanceCase{"NextLevel", 0, 1, 1000, true, {1000, 2, false}},
        AdvanceCase{"OneShortOfTwoLevels", 0, 1, 2999, true, {2999, 2, false}},
        AdvanceCase{"TwoLevelsCapped", 0, 1, 3000, true, {2999, 2, true}},
        AdvanceCase{"FarCapped", 0, 1, 5000, true, {2999, 2, true}},
        AdvanceCase{"FarUncapped", 0, 1, 5000, false, {5000, 3, false}},
        AdvanceCase{"Level5ToSix", 10'000, 5, 5000, true, {15'000, 6, false}},
        AdvanceCase{"Level5AtTheStop", 10'000, 5, 10'999, true, {20'999, 6, false}},
        AdvanceCase{"Level5PastTheStop", 10'000, 5, 11'000, true, {20'999, 6, true}},
        // XP already past the stop stays; the level still rises by one.
        AdvanceCase{"XPAheadOfLevel", 10'000, 1, 100, true, {10'000, 2, true}},
        AdvanceCase{"XPAheadUncapped", 10'000, 1, 100, false, {10'100, 5, false}},
        AdvanceCase{"ZeroShareAhead", 10'000, 1, 0, true, {10'000, 2, false}},
        AdvanceCase{"LevelAboveXP", 0, 10, 100, true, {100, 10, false}},
        AdvanceCase{"Level99Capped", 4'851'000, 99, 500'000, true, {5'049'999, 100, true}},
        AdvanceCase{"LevelBelowOne", 0, -3, 1000, true, {1000, 2, false}},
        AdvanceCase{"SumSaturates", maxU64 - 1, 1, 5, false, {maxU64, 192'076'777, false}}),
    [](const auto& info) { return info.param.name; });

} // namespace
