#pragma once

// The award's arithmetic in any type with the extended format's operations: Extended in the
// rule, and side by side the soft type and the x87's own long double in bench/.

/// The award for one monster before the floor of 1 and the conversion to an integer.
template <typename Number> Number AwardBeforeFloor(int partyLevel, float challengeRating)
{
    const Number level = partyLevel;
    const Number cr = challengeRating;

    // The steps run in order and a later one overwrites what an earlier one set; only the
    // value that survives is converted to an integer.
    Number award;
    const Number below = level - cr;
    if (below > 3) {
        const Number excess = below - 3;
        award = 300 * cr - ((excess * 18) * excess);
    } else {
        award = 300 * cr;
    }
    const Number above = cr - level;
    // At exactly three above, the bonus is 18 * 3^2 = 162, the square's, not the cube's 486
    // that the next step gives just past it.
    if (above == 3)
        award = 300 * cr + 162;
    if (above > 3)
        award = 300 * cr + ((above * 18) * above) * above;
    return award;
}
