#pragma once

// The party's arithmetic, beside the award: a character's encounter over several groups of
// monsters, the share of each character present, and the advancement table with its rule of
// one level per award. Every group's XP comes from MonsterAward and TotalXP, so one level
// against one group gives the calculator's numbers exactly, and their errors (overflow_error,
// domain_error) propagate unchanged.

#include <cstdint>
#include <span>

struct MonsterGroup {
    int monsters;          // the group's count
    float challengeRating; // the single, as Generate rounds it
};

/// One group's XP against a character of `level`: TotalXP(MonsterAward(level, cr), monsters),
/// with their errors.
int GroupXP(int level, MonsterGroup group);

/// The character's encounter: the sum over `groups`, in order, of TotalXP(MonsterAward(level,
/// cr), monsters), in 64 bits. The first group whose award or total leaves 32 bits raises that
/// error (as Generate would for it alone); the sum itself stays below 99 × 2^31 for 99 groups.
std::int64_t EncounterXP(int level, std::span<const MonsterGroup> groups);

/// A share: `encounter` divided by `present`, truncating. 0 present raises
/// std::domain_error("Division by zero").
std::int64_t ShareXP(std::int64_t encounter, int present);

/// The XP a level starts at, 500·L·(L − 1): 0 for level 1, 1,000 for 2, 190,000 for 20. Levels
/// below 1 give 0; a level whose threshold would pass 64 bits gives UINT64_MAX.
std::uint64_t LevelThreshold(std::int64_t level);

/// The level an XP total reaches: the largest L ≥ 1 with LevelThreshold(L) ≤ xp.
std::int64_t LevelForXP(std::uint64_t xp);

struct Advancement {
    std::uint64_t xp;   // the XP after the award
    std::int64_t level; // the level after it: never below the level before
    bool capped;        // whether the one-level rule held the XP back
};

/// A character of `level` (1 or more; below reads as 1) with `xp` gains `share`. The level
/// reached is the larger of `level` and LevelForXP of the new XP. With `oneLevel`, the award
/// raises at most one level: XP that would reach level + 2 or beyond stops at
/// LevelThreshold(level + 2) − 1, one point short of the level after the next, and the level
/// is at most level + 1; an award never takes XP away, so XP already past that point stays
/// as it is. The sum saturates at UINT64_MAX instead of wrapping.
Advancement Advance(std::uint64_t xp, std::int64_t level, std::uint64_t share, bool oneLevel);
