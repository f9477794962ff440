#pragma once

// The party sheet's decisions, apart from any toolkit: what its cells read as, each
// character's encounter, share, XP and level after an award, the award itself and its undo.
// The sheet is texts, as the calculator's fields are: a face passes its cells' texts and
// places the texts it gets back. A CR is read once when its text changes
// (ReadChallengeRating), and the sheet works on the single it gave.
//
// A level or monster count reads as the value the cell will have once left (the
// whole-number field's PeekValue, then CheckValue: 1 to 99), so results shown while the user
// types are what they will be, and no cell is rewritten while being edited. An XP reads by
// XPCellRules; empty is the level's threshold. With every character at one level and one
// group, a character's encounter and share are Generate's "Total XP:" and "For each:" for
// that party size, level, count and CR, errors included, with the same message.

#include "core/xpcellrules.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

/// A CR text as Generate reads it: the value's single, or the error box's text.
struct ChallengeRating {
    float value = 1;                     // the single; meaningless where refused
    std::optional<std::u16string> error; // the refusal's text, as the error box shows it
};

/// Reads `text` with `decimalSeparator` as Generate's challenge rating: the conversion, then
/// the rounding to single. A refused text gives ErrorText's message ("'x' is not a valid
/// floating point value."). A CR past the single's range reads (as an infinity) and fails
/// later, in the award, as in Generate.
ChallengeRating ReadChallengeRating(std::u16string_view text, char16_t decimalSeparator);

struct SheetCharacter {
    std::u16string level; // the level cell's text
    std::u16string xp;    // the XP cell's text
    bool present = true;  // absent: no share, and not counted among those sharing
};

struct SheetGroup {
    std::u16string count;            // the monster count cell's text
    ChallengeRating challengeRating; // what ReadChallengeRating gave for the CR's text
};

/// Where a character's sum failed: the first failing group in group order, and its message.
/// Within a group the order is Generate's: the CR's reading, the award's range, the total's.
struct SheetError {
    std::size_t group;
    bool reading;           // the group's CR was refused: the message is its error
    std::u16string message; // the error box's text
};

struct SheetCharacterResult {
    int level = 1;              // the level cell's value, 1 to 99
    std::u16string placeholder; // the XP cell's placeholder: that level's threshold
    // For a character present whose sum reads; none for an absent one.
    std::optional<std::u16string> encounter; // Eᵢ at this level
    std::optional<std::u16string> share;     // Eᵢ / P
    std::optional<std::u16string> xpAfter;   // the XP once the share is added
    std::optional<int> levelAfter;           // the level then (the level itself where no higher)
    bool capped = false;                     // the one-level rule held the XP back
    std::optional<std::size_t> error;        // a present character's failure: SheetResult::errors
};

struct SheetResult {
    std::vector<SheetCharacterResult> characters; // one per character, in order
    std::vector<SheetError> errors;               // the failures, each once
    std::optional<std::u16string> total;          // Σ shares, where every present one reads
    bool awardable = false; // someone present, a group, and every present share reads
};

/// Evaluates the sheet: each present character's encounter against `groups` at the character's
/// level, its share with P = the characters present, the XP and level the share brings, and the
/// total. With `oneLevel`, an award raises a character one level at most (Advance). The XP after
/// is at most XPCellRules::MaxXP, the level after at most 99.
SheetResult EvaluateSheet(std::span<const SheetCharacter> characters,
                          std::span<const SheetGroup> groups, bool oneLevel);

/// What an award changed in one character's cells: enough to take back exactly that.
struct AwardedCharacter {
    std::u16string xpBefore; // the XP cell's text before ("" where it showed the threshold)
    std::u16string xpAfter;  // the text the award wrote
    std::uint64_t added = 0; // the XP added: xpAfter's value less xpBefore's (or the threshold)
    int levelBefore = 1;     // the level cell's value before
    int levelAfter = 1;      // the level the award wrote
};

/// The last award: one entry per character row at the time, none for an absent one.
struct AwardRecord {
    std::vector<std::optional<AwardedCharacter>> characters;
};

/// The texts to place in one character's cells.
struct CharacterCells {
    std::u16string xp;
    std::u16string level;
};

struct AwardResult {
    std::vector<std::optional<CharacterCells>> characters; // none: leave that row as it is
    AwardRecord record;
};

/// The award: each present character's XP cell gets its XP after, its level cell its level
/// after. None where the sheet is not awardable.
std::optional<AwardResult> Award(std::span<const SheetCharacter> characters,
                                 std::span<const SheetGroup> groups, bool oneLevel);

/// Takes back `record` from the characters' cells as they are now. A character whose cells
/// still show what the award wrote gets its texts back exactly (an empty XP cell empty again).
/// One edited since: its XP loses what the award added (the XP it reads as now, less `added`,
/// floored at 0), and its level goes back only if the cell still reads as the level the award
/// raised it to. None where the record does not fit the rows (a row added or removed since),
/// so a face offers undo only while the rows are those awarded.
std::optional<std::vector<std::optional<CharacterCells>>>
UndoAward(std::span<const SheetCharacter> characters, const AwardRecord& record);
