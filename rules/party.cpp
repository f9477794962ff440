#include "rules/party.h"

#include "rules/award.h"

#include <limits>
#include <stdexcept>

int GroupXP(int level, MonsterGroup group)
{
    return TotalXP(MonsterAward(level, group.challengeRating), group.monsters);
}

std::int64_t EncounterXP(int level, std::span<const MonsterGroup> groups)
{
    std::int64_t sum = 0;
    for (const MonsterGroup& group : groups)
        sum += GroupXP(level, group);
    return sum;
}

std::int64_t ShareXP(std::int64_t encounter, int present)
{
    if (present == 0)
        throw std::domain_error("Division by zero");
    if (present == -1 && encounter == std::numeric_limits<std::int64_t>::min())
        throw std::overflow_error("Each member's share of XP is out of range");
    return encounter / present;
}

namespace {

constexpr std::uint64_t maxXP = std::numeric_limits<std::uint64_t>::max();

// L·(L − 1) for L ≥ 1, or none where it passes what a threshold can hold.
bool Pairs(std::int64_t level, std::uint64_t& pairs)
{
    const auto l = static_cast<std::uint64_t>(level);
    if (l - 1 != 0 && l > maxXP / 500 / (l - 1))
        return false;
    pairs = l * (l - 1);
    return true;
}

} // namespace

std::uint64_t LevelThreshold(std::int64_t level)
{
    std::uint64_t pairs = 0;
    if (level < 1)
        return 0;
    if (!Pairs(level, pairs))
        return maxXP;
    return 500 * pairs;
}

std::int64_t LevelForXP(std::uint64_t xp)
{
    // The thresholds grow with L, so the largest L at or below xp is found by bisection; 2^28
    // is past the level of UINT64_MAX (some 1.92·10^8), whose threshold passes 64 bits.
    std::int64_t low = 1;
    std::int64_t high = std::int64_t{1} << 28;
    while (low < high) {
        const std::int64_t middle = low + (high - low + 1) / 2;
        std::uint64_t pairs = 0;
        if (Pairs(middle, pairs) && 500 * pairs <= xp)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

Advancement Advance(std::uint64_t xp, std::int64_t level, std::uint64_t share, bool oneLevel)
{
    if (level < 1)
        level = 1;
    const std::uint64_t sum = share > maxXP - xp ? maxXP : xp + share;
    Advancement after{sum, level, false};
    if (oneLevel && level < std::numeric_limits<std::int64_t>::max() - 2) {
        // The threshold of level + 2 is at least 1,000, so one short of it is a real XP.
        const std::uint64_t stop = LevelThreshold(level + 2) - 1;
        if (sum > stop) {
            after.xp = xp > stop ? xp : stop;
            after.capped = after.xp < sum;
        }
    }
    const std::int64_t reached = LevelForXP(after.xp);
    if (reached > after.level)
        after.level = reached;
    if (oneLevel && after.level > level + 1)
        after.level = level + 1;
    return after;
}
