#pragma once

// The experience-point rule for one encounter. Every intermediate value is an Extended (the
// x87's 80-bit format on every CPU, number/extended.h), so single-precision rounding of the
// challenge rating shows in the award exactly as the rule's arithmetic model says.
//
// Results that do not fit a 32-bit signed integer raise std::overflow_error, a challenge
// rating that is not finite raises std::domain_error and a party size of 0 raises
// std::domain_error("Division by zero"); no wrapped number is ever returned.

/// The award for one monster of challenge rating `challengeRating` against a party of level
/// `partyLevel`; at least 1.
int MonsterAward(int partyLevel, float challengeRating);

/// The encounter's total: `award` times `monsters`.
int TotalXP(int award, int monsters);

/// Each member's share: `monsters` times `award`, divided by `partySize` and truncated.
int EachXP(int award, int monsters, int partySize);
