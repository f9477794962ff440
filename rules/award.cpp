#include "rules/award.h"

#include "number/extended.h"
#include "rules/awardsteps.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// Truncation toward zero after the floor of 1. Anything below 1 truncates to zero or less,
// so it becomes 1 without ever being converted; only in-range values reach the conversion.
int FlooredAward(Extended award)
{
    if (!(award >= 1))
        return 1;
    // 2^31, the first value past int's range; exact in the extended format.
    const Extended intLimit = Extended(std::numeric_limits<int>::max()) + 1;
    if (award >= intLimit)
        throw std::overflow_error("The award for one monster is too large: it exceeds " +
                                  std::to_string(std::numeric_limits<int>::max()) + " XP");
    return TruncateToInt(award);
}

int CheckedProduct(int award, int monsters, const char* what)
{
    const std::int64_t product = std::int64_t{award} * monsters;
    if (product < std::numeric_limits<int>::min() || product > std::numeric_limits<int>::max())
        throw std::overflow_error(std::string(what) + " is out of range: " + std::to_string(award) +
                                  " XP times " + std::to_string(monsters) +
                                  " does not fit a whole number");
    return static_cast<int>(product);
}

} // namespace

int MonsterAward(int partyLevel, float challengeRating)
{
    if (!std::isfinite(challengeRating))
        throw std::domain_error("The challenge rating is too large or not a number");
    return FlooredAward(AwardBeforeFloor<Extended>(partyLevel, challengeRating));
}

int TotalXP(int award, int monsters)
{
    return CheckedProduct(award, monsters, "The encounter's total XP");
}

int EachXP(int award, int monsters, int partySize)
{
    const int total = CheckedProduct(award, monsters, "The XP to share");
    if (partySize == 0)
        throw std::domain_error("Division by zero");
    if (partySize == -1 && total == std::numeric_limits<int>::min())
        throw std::overflow_error("Each member's share of XP is out of range");
    return total / partySize;
}
